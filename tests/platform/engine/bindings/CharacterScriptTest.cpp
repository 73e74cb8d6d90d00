// Animators, clips, meshes and skinned renderers as scripts reach them.
#include <gtest/gtest.h>

#include "platform/engine/Animator.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"

using namespace citadel::engine;

namespace {

// Gives each test a Lua state with the engine's bindings in it. Tests build the objects in C++,
// let a script work on them, and read the script's globals back with Eval.
class CharacterScriptTest : public citadel::testing::LuaTest {
protected:
    // Clearing first keeps earlier registrations out, and registering must come before BindAll,
    // which puts the bindings into the state. The baseline is taken last so that it includes the
    // references that binding itself creates.
    CharacterScriptTest() {
        citadel::lua::LuaBindings::Clear();
        RegisterEngineBindings();
        citadel::lua::LuaBindings::BindAll(state);
        baseline = state.ReferenceCount();
    }
    // The registry is static and outlives the fixture, so it is emptied for whichever test comes
    // next.
    ~CharacterScriptTest() override { citadel::lua::LuaBindings::Clear(); }
};

}  // namespace

TEST_F(CharacterScriptTest, ScriptsPlayStatesSetSpeedAndReadSkinnedMeshes) {
    GameObject* hero = GameObject::Create("Hero");
    Transform* bone = GameObject::Create("Bone")->transform();
    bone->SetParent(hero->transform(), false);
    auto clip = std::make_shared<AnimationClip>("wave");
    BoneTrack track;
    track.bone = "Bone";
    // Two keys, at 0 s and 2 s, move x from 0 to 2 in a straight line, so the clip is 2 s long and
    // x equals the time.
    track.position = {{0, 2}, {{0, 0, 0}, {2, 0, 0}}, KeyBlend::Linear};
    clip->AddTrack(std::move(track));
    auto controller = std::make_shared<AnimationController>();
    controller->AddState("idle", std::string("idle"));
    controller->AddState("wave", clip);
    hero->AddComponent<Animator>()->SetController(controller);
    auto mesh = std::make_shared<Mesh>("body");
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->subMeshes = {{0, 1, 2}};
    mesh->RecalculateBounds();
    auto* renderer = hero->AddComponent<SkinnedMeshRenderer>();
    renderer->SetSharedMesh(mesh);
    renderer->SetBones({bone});
    // Hands the clip to the script as a global, so its name and length can be read directly and
    // not through the animator.
    citadel::lua::Stack<AnimationClipPtr>::Push(state.L(), clip);
    lua_setglobal(state.L(), "clip");

    Run(R"(
        local hero = GameObject.Find("Hero")
        local animator = hero:GetComponent("Animator")
        missing = animator:Play("swim")
        animator.speed = 2
        played = animator:Play("wave")
        animator:Advance(0.5)
        state = animator.currentStateName
        fraction = animator.currentNormalizedTime
        x = hero.transform:Find("Bone").localPosition.x
        speed = animator.speed

        local r = hero:GetComponent("SkinnedMeshRenderer")
        vertices = r.sharedMesh.vertexCount
        triangles = r.sharedMesh.triangleCount
        bones = #r.bones
        firstBone = r.bones[1].name
        height = r.sharedMesh.bounds.size.y
        r.quality = SkinnedMeshRenderer.BonesPerVertex.Two
        quality = r.quality
        clipName, clipLength = clip.name, clip.length
    )");
    // An unknown state makes Play return false and raises no error, so the script carries on.
    EXPECT_FALSE(Eval<bool>("missing"));
    EXPECT_TRUE(Eval<bool>("played"));
    EXPECT_EQ(Eval<std::string>("state"), "wave");
    // Advancing 0.5 s at speed 2 plays 1 s of the 2 s clip: the fraction is 0.5 and the bone's x
    // is 1.
    EXPECT_NEAR(Eval<double>("fraction"), 0.5, 1e-6);
    EXPECT_NEAR(Eval<double>("x"), 1.0, 1e-6);
    EXPECT_EQ(Eval<double>("speed"), 2.0);
    EXPECT_EQ(Eval<int>("vertices"), 3);
    EXPECT_EQ(Eval<int>("triangles"), 1);
    EXPECT_EQ(Eval<int>("bones"), 1);
    // The script reads bones[1] because Lua lists start at 1; it is the bone at index 0 in C++.
    EXPECT_EQ(Eval<std::string>("firstBone"), "Bone");
    EXPECT_NEAR(Eval<double>("height"), 1.0, 1e-6);
    // Read from the C++ renderer, so the enum value has to survive the trip from Lua.
    EXPECT_EQ(renderer->quality(), BonesPerVertex::Two);
    EXPECT_EQ(Eval<std::string>("clipName"), "wave");
    EXPECT_NEAR(Eval<double>("clipLength"), 2.0, 1e-6);
}

/*
 * Checks how renderers and materials behave for the code that uses them: when a shared material
 * turns into a private copy, which queue it draws in, what a copy carries over, and how bounds and
 * points follow the object. The material tests turn on one step: material() or materials() puts an
 * instance into the renderer's slot, and from then on sharedMaterials() reports that instance. The
 * trail test is the only one that runs frames, because its points come and go with time.
 */
#include "EngineFixture.h"
#include "platform/engine/LineRenderer.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;

namespace {
class RendererTest : public EngineTest {};
}  // namespace

TEST_F(RendererTest, ARendererChangesOnlyItsOwnCopyOfASharedMaterial) {
    auto shared = std::make_shared<Material>("Unlit/Texture", "rock");
    shared->SetColor("_Color", Color::red());
    auto* a = GameObject::Create("a")->AddComponent<MeshRenderer>();
    auto* b = GameObject::Create("b")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);

    // The first call makes the instance and keeps it in a's slot. The renderer b still points at
    // the shared material, which must not see later writes to the copy.
    Material* own = a->material();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(a->material(), own);  // one copy, kept
    EXPECT_EQ(own->name(), "rock (Instance)");
    EXPECT_EQ(own->GetColor("_Color"), Color::red());
    own->SetVector("_Area", {1, 2, 3, 4});
    EXPECT_EQ(own->GetVector("_Area"), Vector4(1, 2, 3, 4));
    EXPECT_FALSE(shared->HasProperty("_Area"));
    EXPECT_EQ(b->sharedMaterial(), shared);
    // Reading a float that was never set gives 0 and is not an error.
    EXPECT_EQ(shared->GetFloat("_Missing"), 0.0f);

    // With no material in the slot there is nothing to copy, so the answer is null, not a default
    // material.
    EXPECT_EQ(GameObject::Create("bare")->AddComponent<SkinnedMeshRenderer>()->material(), nullptr);
}

TEST_F(RendererTest, ComponentsInChildrenSkipInactiveSubtreesUnlessAsked) {
    GameObject* root = GameObject::Create("root");
    GameObject* on = GameObject::Create("on");
    GameObject* off = GameObject::Create("off");
    GameObject* underOff = GameObject::Create("underOff");
    on->transform()->SetParent(root->transform());
    off->transform()->SetParent(root->transform());
    // This object stays active itself; it is skipped below only because its parent is switched
    // off.
    underOff->transform()->SetParent(off->transform());
    for (GameObject* go : {root, on, off, underOff}) go->AddComponent<MeshRenderer>();
    off->SetActive(false);
    // The search includes the object it starts from, so the two found are root and "on".
    EXPECT_EQ(root->GetComponentsInChildren<MeshRenderer>().size(), 2u);
    // Asking for the base type finds the MeshRenderers as well, and true brings in the two objects
    // in the inactive branch.
    EXPECT_EQ(root->GetComponentsInChildren<Renderer>(true).size(), 4u);
    auto* particles = on->AddComponent<ParticleSystem>();
    // The system finds its renderer when asked, not when it is created: null now, and the sibling
    // component once one is added.
    EXPECT_EQ(particles->renderer(), nullptr);
    auto* drawn = on->AddComponent<ParticleSystemRenderer>();
    EXPECT_EQ(particles->renderer(), drawn);
}

TEST_F(RendererTest, AMaterialDrawsInItsShadersQueueUntilGivenItsOwn) {
    ShaderCatalog::Describe("Particles/Additive", RenderQueue::Transparent);
    struct Case {
        const char* shader;
        int own;
        int expected;
    };
    // Values above the range are cut to Max, so 9999 becomes RenderQueue::Max. A negative value
    // such as -7 counts as not set, and the shader's own 2000 applies.
    const Case cases[] = {
        {"Standard", RenderQueue::FromShader, 2000},
        {"Particles/Additive", RenderQueue::FromShader, 3000},
        {"Particles/Additive", 3100, 3100},
        {"Standard", 9999, RenderQueue::Max},
        {"Standard", -7, 2000},
    };
    for (const Case& c : cases) {
        Material m(c.shader);
        m.SetRenderQueue(c.own);
        EXPECT_EQ(m.renderQueue(), c.expected) << c.shader << " " << c.own;
    }
    Material switched("Standard");
    switched.SetRenderQueue(2500);
    // Changing the shader discards the 2500 set just before, so the order of these two calls
    // decides the result.
    switched.SetShaderName("Particles/Additive");
    EXPECT_EQ(switched.renderQueue(), 3000) << "a new shader brings its own queue";

    // The false argument makes IsSupported() refuse this shader. A shader nobody described counts
    // as supported, as the last check of this group shows.
    ShaderCatalog::Describe("Fx/Mirror", RenderQueue::Geometry, false, {"_ReflectionTex"});
    EXPECT_TRUE(Material("Fx/Mirror").HasProperty("_ReflectionTex")) << "declared by its shader";
    EXPECT_FALSE(Material("Standard").HasProperty("_ReflectionTex"));
    EXPECT_FALSE(ShaderCatalog::IsSupported("Fx/Mirror"));
    EXPECT_TRUE(ShaderCatalog::IsSupported("Unknown/Shader"));

    auto* r = GameObject::Create("r")->AddComponent<MeshRenderer>();
    // A renderer without a material still answers with a queue, Geometry; once it has one, the
    // material's queue is used.
    EXPECT_EQ(r->renderQueue(), RenderQueue::Geometry);
    r->SetSharedMaterial(std::make_shared<Material>("Particles/Additive"));
    EXPECT_EQ(r->renderQueue(), 3000);
}

TEST_F(RendererTest, CopiesTakeEverythingAndPropertyCopiesTakeOnlyValues) {
    Material source("Fx/Clip", "glow");
    source.SetRenderQueue(3005);
    source.EnableKeyword("SOFT");
    // Enabling a keyword twice must keep a single entry. The copy is expected to hold SOFT and
    // CLIP once each, in the order they were enabled.
    source.EnableKeyword("SOFT");
    source.EnableKeyword("CLIP");
    source.SetFloat("_Alpha", 0.5f);
    source.SetMatrix("_ProjMatrix", Matrix4x4::Translate({1, 2, 3}));
    source.SetMainTextureOffset({0.25f, 0.5f});

    // Copy() uses the name it is given, while Instantiate() adds " (Instance)" to the source's
    // name.
    const auto copy = Material::Copy(source, "fx_glow");
    EXPECT_EQ(copy->name(), "fx_glow");
    EXPECT_EQ(copy->shaderName(), "Fx/Clip");
    EXPECT_EQ(copy->renderQueue(), 3005);
    EXPECT_EQ(copy->shaderKeywords(), (std::vector<std::string>{"SOFT", "CLIP"}));
    EXPECT_EQ(copy->GetMatrix("_ProjMatrix"), Matrix4x4::Translate({1, 2, 3}));
    EXPECT_EQ(copy->mainTextureOffset(), Vector2(0.25f, 0.5f));
    EXPECT_EQ(Material::Instantiate(source)->name(), "glow (Instance)");

    Material target("Standard", "plain");
    target.SetFloat("_Own", 1);
    target.SetFloat("_Alpha", 1);
    // Overwrites values of the same name (_Alpha goes from 1 to 0.5), adds new ones and leaves
    // _Own alone. The source's shader, queue of 3005 and keywords are not taken.
    target.CopyPropertiesFromMaterial(source);
    EXPECT_FLOAT_EQ(target.GetFloat("_Alpha"), 0.5f);
    EXPECT_FLOAT_EQ(target.GetFloat("_Own"), 1.0f);
    EXPECT_TRUE(target.HasProperty("_ProjMatrix"));
    EXPECT_EQ(target.shaderName(), "Standard");
    EXPECT_EQ(target.renderQueue(), 2000);
    EXPECT_TRUE(target.shaderKeywords().empty());

    target.EnableKeyword("A");
    EXPECT_TRUE(target.IsKeywordEnabled("A"));
    target.DisableKeyword("A");
    EXPECT_FALSE(target.IsKeywordEnabled("A"));
    // Unset properties read as values that change nothing: the identity matrix, and a texture
    // scale of one.
    EXPECT_EQ(target.GetMatrix("_Unset"), Matrix4x4::identity());
    EXPECT_EQ(target.GetTextureScale("_MainTex"), Vector2::one());
}

TEST_F(RendererTest, EachMaterialSlotGetsItsOwnInstanceOnDemand) {
    auto body = std::make_shared<Material>("Skin", "body");
    auto hair = std::make_shared<Material>("Skin", "hair");
    auto* r = GameObject::Create("hero")->AddComponent<SkinnedMeshRenderer>();
    r->SetSharedMaterials({body, hair});
    EXPECT_EQ(r->sharedMaterial(), body);
    // Fills both slots with instances at once. A second call must return the same pointers, and
    // material() is simply the first of them.
    const auto own = r->materials();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[1]->name(), "hair (Instance)");
    EXPECT_EQ(r->materials(), own) << "instances are made once";
    EXPECT_EQ(r->sharedMaterials()[1].get(), own[1]);
    EXPECT_EQ(r->material(), own[0]);
    // Replaces slot 0 only; the instance in slot 1 stays where it is.
    r->SetSharedMaterial(body);
    EXPECT_EQ(r->sharedMaterials()[0], body);
    EXPECT_EQ(r->sharedMaterials()[1].get(), own[1]);
}

TEST_F(RendererTest, ShadowSettingsAndBoundsFollowTheObject) {
    GameObject* go = GameObject::Create("box");
    auto* r = go->AddComponent<MeshRenderer>();
    EXPECT_EQ(r->shadowCasting(), ShadowCasting::On);
    EXPECT_TRUE(r->receivesShadows());
    go->transform()->SetPosition({10, 0, 0});
    go->transform()->SetLocalScale({2, 2, 2});
    EXPECT_EQ(r->bounds().center, Vector3(10, 0, 0)) << "no mesh: a point at the object";
    // Cloned before the setting changes, so the clone still reading On shows that each renderer
    // holds its own shadow setting.
    auto* copy = Instantiate(*r);
    r->SetShadowCasting(ShadowCasting::Off);
    EXPECT_EQ(copy->shadowCasting(), ShadowCasting::On);

    auto* sparks = go->AddComponent<ParticleSystemRenderer>();
    auto* system = go->AddComponent<ParticleSystem>();
    system->main().startSize = 1;
    system->main().startSpeed = 2;
    system->main().startLifetime = 0.5f;
    // A particle travels 2 * 0.5 = 1 and reaches half its size, 0.5, further. That is 1.5 each
    // way, 3 across, and 6 at scale 2.
    EXPECT_EQ(sparks->bounds().size, Vector3(6, 6, 6)) << "reach 1.5 each way, scaled by 2";
}

TEST_F(RendererTest, ALineKeepsItsPointsInWorldOrOwnSpace) {
    GameObject* go = GameObject::Create("line");
    go->transform()->SetPosition({0, 10, 0});
    auto* line = go->AddComponent<LineRenderer>();
    EXPECT_EQ(line->positionCount(), 0);
    line->SetPositionCount(3);
    EXPECT_EQ(line->GetPosition(2), Vector3::zero());
    line->SetPosition(0, {1, 0, 0});
    line->SetPosition(2, {3, 0, 0});
    EXPECT_EQ(line->positions(), (std::vector<Vector3>{{1, 0, 0}, {0, 0, 0}, {3, 0, 0}}));
    // With three points the valid indices are 0 to 2. An index outside them throws, as does a
    // negative count.
    EXPECT_THROW(line->SetPosition(3, {}), citadel::ScriptError);
    EXPECT_THROW(line->GetPosition(-1), citadel::ScriptError);
    EXPECT_THROW(line->SetPositionCount(-1), citadel::ScriptError);
    // In world space the object's height of 10 plays no part in the bounds.
    EXPECT_EQ(line->bounds().max(), Vector3(3, 0, 0));
    // The stored points do not change, only how they are read: (3, 0, 0) is now relative to the
    // object at (0, 10, 0), giving (3, 10, 0).
    line->SetUseWorldSpace(false);
    EXPECT_EQ(line->WorldPosition(2), Vector3(3, 10, 0));
    // Replaces the whole list, so the count drops from 3 to 1.
    line->SetPositions({{5, 5, 5}});
    EXPECT_EQ(line->positionCount(), 1);
    auto* copy = Instantiate(*line);
    EXPECT_EQ(copy->positions(), line->positions());
    EXPECT_FALSE(copy->useWorldSpace());
}

TEST_F(RendererTest, ATrailAddsPointsAsItsObjectMovesAndForgetsOldOnes) {
    GameObject* go = GameObject::Create("trail");
    auto* trail = go->AddComponent<TrailRenderer>();
    // The point at x = 1 is 0.3 s old after the last frame and stays, while the one at x = 0 is
    // 0.5 s old and goes. The limit lies between two frame steps, so rounding in the summed time
    // cannot tip the result.
    trail->SetTime(0.35f);
    trail->SetMinVertexDistance(0.5f);
    const float xs[] = {0, 0.2f, 1, 2, 3, 3};
    for (float x : xs) {
        go->transform()->SetPosition({x, 0, 0});
        driver.RunFrame(0.1f);
    }
    // Frames at x = 0 (too old by now), 0.2 (too close), 1, 2, 3, 3 (no move).
    EXPECT_EQ(trail->positions(), (std::vector<Vector3>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
    trail->Clear();
    EXPECT_EQ(trail->positionCount(), 0);
}

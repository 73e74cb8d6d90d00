// Particles and meshes clipped to the soft-clip rectangles of the panels
// above them.
#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "effects/ParticleClipping.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Renderer.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"

namespace {

using citadel::effects::ParticleSystemClipperAdd;
using citadel::effects::ParticleSystemClipperTwo;
using citadel::engine::GameObject;
using citadel::engine::Material;
using citadel::engine::Renderer;
using citadel::engine::Vector4;
using citadel::uikit::UIPanel;

class ParticleClippingTest : public citadel::testing::EffectsTest {
protected:
    // UIRootPrefab (scale 0.5) / Outer: panel 200 x 100 at the root /
    // Inner: panel 100 x 100, 40 units right. In world units from the root:
    // Outer (-50, -25, 50, 25), Inner (-5, -25, 45, 25).
    void SetUp() override {
        root = GameObject::Create("UIRootPrefab");
        // The root is moved off the origin so that a rectangle measured from the world origin
        // instead of the root would come out shifted by (3, 1).
        root->transform()->SetPosition({3, 1, 0});
        // Halves every length below it: Inner's centre moves from 40 to 20 and its half width from
        // 50 to 25, hence -5 to 45.
        root->transform()->SetLocalScale({0.5f, 0.5f, 0.5f});
        outer = Panel(root, "Outer", {0, 0, 0}, {0, 0, 200, 100});
        inner = Panel(outer->gameObject(), "Inner", {40, 0, 0}, {0, 0, 100, 100});
        glow = std::make_shared<Material>("Particles/Glow", "Glow");
        // A queue set by hand, so the tests can tell a clipped material that kept its source's
        // queue from one that fell back to the shader's.
        glow->SetRenderQueue(3100);
    }
    // The region is centre x, centre y, width, height in the panel's own units. Soft clipping has
    // to be switched on here, because a panel without it gives a clipper nothing to clip to.
    UIPanel* Panel(GameObject* parent, const char* name, citadel::engine::Vector3 at, Vector4 region) {
        GameObject* go = Child(parent, name);
        go->transform()->SetLocalPosition(at);
        auto* panel = go->AddComponent<UIPanel>();
        panel->SetClipping(UIPanel::Clipping::SoftClip);
        panel->SetBaseClipRegion(region);
        return panel;
    }
    // Layer 5 is the default because it is one of the two layers that receive the rectangle. The
    // renderers made here and in Mesh share the one glow material, which is what the tests on
    // copies and restoring rely on.
    Renderer* Particles(GameObject* parent, const char* name, int layer = 5) {
        GameObject* go = Child(parent, name);
        go->SetLayer(layer);
        go->AddComponent<citadel::engine::ParticleSystem>();
        auto* renderer = go->AddComponent<citadel::engine::ParticleSystemRenderer>();
        renderer->SetSharedMaterial(glow);
        return renderer;
    }
    // A renderer without a particle system, on layer 19, the other layer that receives the
    // rectangle.
    Renderer* Mesh(GameObject* parent, const char* name) {
        GameObject* go = Child(parent, name);
        go->SetLayer(19);
        auto* renderer = go->AddComponent<citadel::engine::MeshRenderer>();
        renderer->SetSharedMaterial(glow);
        return renderer;
    }

    GameObject* root = nullptr;
    UIPanel* outer = nullptr;
    UIPanel* inner = nullptr;
    std::shared_ptr<Material> glow;
};

TEST_F(ParticleClippingTest, APanelsRectangleIsMeasuredFromTheRootInWorldUnits) {
    EXPECT_EQ(citadel::effects::PanelClipRect(*outer, root->transform()->position()), Vector4(-50, -25, 50, 25));
    EXPECT_EQ(citadel::effects::PanelClipRect(*inner, root->transform()->position()), Vector4(-5, -25, 45, 25));
    // The offset is in panel units, so it is halved too: (10, 4) moves the rectangle by (5, 2),
    // from (-5, -25, 45, 25) to (0, -23, 50, 27).
    inner->SetClipOffset({10, 4});
    EXPECT_EQ(citadel::effects::PanelClipRect(*inner, root->transform()->position()), Vector4(0, -23, 50, 27));
}

TEST_F(ParticleClippingTest, AnEffectUnderNestedPanelsClipsToTheirOverlapThroughASharedCopy) {
    Renderer* sparks = Particles(inner->gameObject(), "Sparks");
    auto* clipper = inner->gameObject()->AddComponent<ParticleSystemClipperTwo>();
    Frames(1);
    // The flag holds the clipper's type and instance id, so copies made by different clippers can
    // be told apart by name.
    const std::string flag = "ParticleSystemClipperTwo_" + std::to_string(inner->instanceId()) + "_";
    ASSERT_NE(sparks->sharedMaterial(), glow);
    EXPECT_EQ(sparks->sharedMaterial()->name(), flag + "Glow");
    EXPECT_EQ(sparks->sharedMaterial()->renderQueue(), 3100);
    // The overlap takes the larger of the lower edges and the smaller of the upper ones: max(-5,
    // -50) = -5 and min(45, 50) = 45. Inner lies wholly within Outer, so the result equals Inner's
    // rectangle.
    EXPECT_EQ(sparks->sharedMaterial()->GetVector("_Area"), Vector4(-5, -25, 45, 25));
    EXPECT_EQ(clipper->pMgr()->sharedCopyCount(), 1u);
    // The panel scrolls: the next pass, 0.2 s on, follows it.
    inner->SetClipOffset({-20, 0});
    // One frame of 0.125 s would fall short of the 0.2 s between passes; two make 0.25 s. The
    // offset of -20 then shows as a shift of -10 in world units.
    Frames(2);
    EXPECT_EQ(sparks->sharedMaterial()->GetVector("_Area"), Vector4(-15, -25, 35, 25));
}

// Sparks has both clippers above it and Dust just the outer one. If the outer clipper also took
// Sparks, its count would be 2 and the two would compete for the same renderer's material.
TEST_F(ParticleClippingTest, OnlyTheNearestClipperHandlesAnEffect) {
    auto* far = outer->gameObject()->AddComponent<ParticleSystemClipperTwo>();
    auto* near = inner->gameObject()->AddComponent<ParticleSystemClipperTwo>();
    Renderer* sparks = Particles(inner->gameObject(), "Sparks");
    Renderer* dust = Particles(outer->gameObject(), "Dust");
    Frames(1);
    EXPECT_EQ(near->pMgr()->handledCount(), 1u);
    EXPECT_EQ(far->pMgr()->handledCount(), 1u);
    EXPECT_EQ(sparks->sharedMaterial()->name(), near->pMgr()->flag() + "Glow");
    EXPECT_EQ(dust->sharedMaterial()->name(), far->pMgr()->flag() + "Glow");
    EXPECT_EQ(dust->sharedMaterial()->GetVector("_Area"), Vector4(-50, -25, 50, 25));
}

TEST_F(ParticleClippingTest, RenderersSharingAMaterialShareOneCopyAndGetTheSourceBack) {
    Renderer* mesh = Mesh(inner->gameObject(), "Mesh");
    Renderer* sparks = Particles(inner->gameObject(), "Sparks");
    auto* clipper = inner->gameObject()->AddComponent<ParticleSystemClipperTwo>();
    Frames(1);
    // Holding the copy keeps it available for the IsDestroyed check after the clipper has let go
    // of it.
    const auto copy = mesh->sharedMaterial();
    EXPECT_EQ(copy, sparks->sharedMaterial());
    EXPECT_EQ(clipper->pMgr()->sharedCopyCount(), 1u);
    // Destroy is deferred, so a frame has to run before the renderers have their source back.
    citadel::engine::Object::Destroy(clipper);
    Frames(1);
    EXPECT_EQ(mesh->sharedMaterial(), glow);
    EXPECT_EQ(sparks->sharedMaterial(), glow);
    EXPECT_TRUE(copy->IsDestroyed());
}

TEST_F(ParticleClippingTest, ARendererThatLeavesTheClipperGetsItsMaterialBack) {
    Renderer* sparks = Particles(inner->gameObject(), "Sparks");
    inner->gameObject()->AddComponent<ParticleSystemClipperTwo>();
    Frames(1);
    ASSERT_NE(sparks->sharedMaterial(), glow);
    // Moves the effect out from under the clipper without destroying either one. The two frames
    // after it reach the next 0.2 s pass, which notices the renderer is gone.
    sparks->transform()->SetParent(root->transform());
    Frames(2);
    EXPECT_EQ(sparks->sharedMaterial(), glow);
}

TEST_F(ParticleClippingTest, OnlyLayers5And19GetTheRectangle) {
    struct Case {
        int layer;
        bool clipped;
    };
    for (const Case c : {Case{5, true}, Case{19, true}, Case{0, false}, Case{4, false}}) {
        Renderer* r = Particles(inner->gameObject(), "Fx");
        r->gameObject()->SetLayer(c.layer);
        auto* clipper = inner->gameObject()->AddComponent<ParticleSystemClipperTwo>();
        Frames(1);
        // The copy is made whatever the layer; the layer decides just whether the copy receives
        // _Area.
        EXPECT_EQ(r->sharedMaterial()->name(), clipper->pMgr()->flag() + "Glow") << c.layer;
        // Compares two booleans, so for layers 0 and 4 the check is that _Area differs from the
        // rectangle, without fixing what it holds instead.
        EXPECT_EQ(r->sharedMaterial()->GetVector("_Area") == Vector4(-5, -25, 45, 25), c.clipped) << c.layer;
        // Both go at once, so the next round starts with no earlier clipper on Inner and no
        // earlier "Fx" below it.
        citadel::engine::Object::DestroyNow(clipper);
        citadel::engine::Object::DestroyNow(r->gameObject());
    }
}

TEST_F(ParticleClippingTest, TheSinglePanelClipperSwitchesToTheClipShaderKeepingTheQueue) {
    Renderer* sparks = Particles(inner->gameObject(), "Sparks");
    auto* uiRoot = root->AddComponent<citadel::uikit::UIRoot>();
    (void)uiRoot;
    inner->gameObject()->AddComponent<ParticleSystemClipperAdd>();
    Frames(1);
    // material() gives the renderer its own instance, so the shader switch stays off the shared
    // glow, as the last check confirms.
    Material* own = sparks->material();
    EXPECT_EQ(own->shaderName(), ParticleSystemClipperAdd::ShaderName);
    EXPECT_EQ(own->renderQueue(), 3100);
    EXPECT_EQ(own->GetVector("_Area"), citadel::effects::PanelClipRect(*inner, root->transform()->position()));
    EXPECT_EQ(glow->shaderName(), "Particles/Glow");
}

// The two failures differ: Bare has no panel on itself or above it, while Open has one whose
// clipping was left off. Open adds its panel directly because the Panel helper would turn soft
// clipping on.
TEST_F(ParticleClippingTest, AClipperWithoutAClippingPanelSaysSo) {
    GameObject* bare = Child(root, "Bare");
    bare->AddComponent<ParticleSystemClipperTwo>();
    GameObject* open = Child(root, "Open");
    open->AddComponent<UIPanel>();
    open->AddComponent<ParticleSystemClipperAdd>();
    Frames(1);
    EXPECT_TRUE(log.Contains("can't find the right UIPanel"));
    EXPECT_TRUE(log.Contains("Don't need to clip gameObject:Open"));
}

TEST(ClipConfig, TheCircleNodesLieOnTheInscribedCircle) {
    const auto& nodes = citadel::effects::ClipConfig::CIRCLE_CLIP_NODES();
    EXPECT_EQ(nodes.size(), 64u);
    EXPECT_NEAR(nodes[0].x, 0.5f, 1e-6f);
    EXPECT_NEAR(nodes[0].y, 1.0f, 1e-6f);
    // Node 16 of 64 is a quarter turn on: from the top (0.5, 1) to the right edge (1, 0.5), so the
    // nodes run clockwise in steps of 5.625 degrees.
    EXPECT_NEAR(nodes[16].x, 1.0f, 1e-6f);
    for (const auto& n : nodes) EXPECT_NEAR((n - citadel::engine::Vector2(0.5f, 0.5f)).magnitude(), 0.5f, 1e-6f);
}

}  // namespace

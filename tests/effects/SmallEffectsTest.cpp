// The small effect components content authors place on effect objects.
#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "effects/CameraImageEffects.h"
#include "effects/SmallEffects.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Time.h"

namespace {

using citadel::engine::Camera;
using citadel::engine::DrawOp;
using citadel::engine::DrawRecorder;
using citadel::engine::GameObject;
using citadel::engine::Material;
using citadel::engine::ParticleSystem;

class SmallEffectsTest : public citadel::testing::EffectsTest {
protected:
    // An effect with one particle system below it, recorded at start size
    // `size`, speed 2 × size, rotation 10, gravity 0.5.
    std::pair<citadel::effects::ParticlesSize*, ParticleSystem*> Effect(const char* name, float size) {
        GameObject* go = GameObject::Create(name);
        auto* ps = Child(go, "Burst")->AddComponent<ParticleSystem>();
        ps->main().startSize = size;
        ps->main().startSpeed = 2 * size;
        ps->main().startRotation = 10;
        ps->main().gravityModifier = 0.5f;
        // ParticlesSize is added last, when the system below it already carries the start values
        // that the later scales are measured against.
        return {go->AddComponent<citadel::effects::ParticlesSize>(), ps};
    }
    // Takes the recorded start size and the absolute scale, not the change since the last one. For
    // size 3 and scale 5 it expects size 15, speed 30, rotation 50 and gravity 2.5.
    static void ExpectScaled(const ParticleSystem& ps, float size, float scale) {
        EXPECT_FLOAT_EQ(ps.main().startSize, size * scale);
        EXPECT_FLOAT_EQ(ps.main().startSpeed, 2 * size * scale);
        EXPECT_FLOAT_EQ(ps.main().startRotation, 10 * scale);
        EXPECT_FLOAT_EQ(ps.main().gravityModifier, 0.5f * scale);
    }
};

TEST_F(SmallEffectsTest, ParticleScaleIsTakenAgainstEachEffectsOwnRecordsNeverCumulatively) {
    auto [first, firstSystem] = Effect("First", 1);
    Frames(1);
    // Made a frame after the first effect, so that records shared between the two would show up as
    // wrong values in one of them.
    auto [second, secondSystem] = Effect("Second", 3);
    Frames(1);
    EXPECT_EQ(first->prevScale, 2.0f);
    // The order tells the two ways of scaling apart. Against the records the size goes 1, 4, 1,
    // 0.5; multiplied onto the current value it would go 1, 4, 4, 2.
    for (float scale : {1.0f, 4.0f, 1.0f, 0.5f}) {
        first->particleScale = scale;
        Frames(1);
        ExpectScaled(*firstSystem, 1, scale);
        ExpectScaled(*secondSystem, 3, 1);
    }
    second->particleScale = 5;
    Frames(1);
    ExpectScaled(*secondSystem, 3, 5);
    ExpectScaled(*firstSystem, 1, 0.5f);
    // A scale of 0 leaves the values of the last accepted scale, 0.5, in place.
    first->particleScale = 0;  // refused
    Frames(1);
    ExpectScaled(*firstSystem, 1, 0.5f);
}

TEST_F(SmallEffectsTest, ADelayedObjectShowsHalfASecondAfterItWasFirstActivated) {
    GameObject* go = GameObject::Create("Late");
    auto* child = Child(go, "Spark");
    // The delay is set before the first frame runs, and that frame is the one that hides the
    // object.
    go->AddComponent<citadel::effects::Delay>()->delayTime = 0.5f;
    Frames(1);
    const float hiddenAt = citadel::engine::Time::time();
    EXPECT_FALSE(go->activeSelf());
    int frames = 0;
    // The cap of 20 frames makes an object that stays hidden fail the test instead of looping
    // without end.
    while (!go->activeSelf() && frames < 20) {
        Frames(1);
        ++frames;
    }
    // 0.5 s / 0.125 s = 4 frames, counted from the frame that hid the object.
    EXPECT_EQ(frames, 4);
    EXPECT_FLOAT_EQ(citadel::engine::Time::time() - hiddenAt, 0.5f);
    EXPECT_TRUE(child->activeInTree());
}

TEST_F(SmallEffectsTest, TheCameraWaveRunsTwoAndAHalfSecondsAndThenSwitchesItselfOff) {
    citadel::engine::ShaderCatalog::Describe("Fx/Wave", 3000);
    GameObject* eye = GameObject::Create("Eye");
    eye->AddComponent<Camera>();
    auto* wave = eye->AddComponent<citadel::effects::CameraEffect>();
    // Enabling is the step that reads the shader and starts the wave, so the component is switched
    // off while the shader is assigned and then on again.
    wave->SetEnabled(false);
    wave->shader = "Fx/Wave";
    wave->SetEnabled(true);
    const float started = wave->waveStartTime;
    EXPECT_EQ(wave->material()->GetFloat("_distanceFactor"), 60.0f);
    int frames = 0;
    float lastWave = -1;
    // The wave needs 2.5 / 0.125 = 20 frames; the limit of 40 ends the loop if it fails to switch
    // itself off.
    while (wave->enabled() && frames < 40) {
        Frames(1);
        ++frames;
        const auto blits = DrawRecorder::OfKind(DrawOp::Blit);
        // Skips frames without a wave pass, such as the one in which the effect ends, so lastWave
        // keeps the distance of the last wave drawn.
        if (blits.size() == 1 && blits[0].material) {
            EXPECT_GT(blits[0].material->GetFloat("_curWaveDis"), lastWave);
            lastWave = blits[0].material->GetFloat("_curWaveDis");
        }
    }
    EXPECT_FLOAT_EQ(citadel::engine::Time::time() - started, 2.5f);
    // The frame that reaches 2.5 s draws no wave, so the last distance belongs to the frame
    // before: 2.375 s * 0.4 = 0.95.
    EXPECT_FLOAT_EQ(lastWave, (2.5f - kFrame) * 0.4f);
    // A shader the device cannot run switches it off at once.
    citadel::engine::ShaderCatalog::Describe("Fx/Wave", 3000, false);
    auto* broken = GameObject::Create("Other")->AddComponent<citadel::effects::CameraEffect>();
    broken->SetEnabled(false);
    broken->shader = "Fx/Wave";
    broken->SetEnabled(true);
    EXPECT_FALSE(broken->enabled());
}

TEST_F(SmallEffectsTest, TheDepthAnchorComesThroughTheUIUtilitiesAndSitsAboveTheWidget) {
    citadel::engine::Application::SetTargetFrameRate(0);
    GameObject* fx = GameObject::Create("Fx");
    auto glow = std::make_shared<Material>("Fx/Glow");
    fx->AddComponent<citadel::engine::MeshRenderer>()->SetSharedMaterial(glow);
    GameObject* hidden = Child(fx, "Hidden");
    auto glint = std::make_shared<Material>("Fx/Glint");
    hidden->AddComponent<citadel::engine::MeshRenderer>()->SetSharedMaterial(glint);
    // An inactive child must get its queue too, or it would appear at the wrong depth when it is
    // switched on later.
    hidden->SetActive(false);
    // Goes through the UI utilities, which reach the effects code through the hook that the
    // fixture clears again in its destructor.
    Run("Core.Utilities.UIUtil.AddEffectAnchor(GameObject.Find('Fx'), 5)");
    auto* anchor = fx->GetComponent<citadel::effects::EffectUIDepthAnchor>();
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->offset, 5);
    Frames(1);
    // 3000, the usual transparent queue, plus the offset of 5. The scene holds no widget that
    // could raise the base.
    EXPECT_EQ(glow->renderQueue(), 3005);
    EXPECT_EQ(glint->renderQueue(), 3005);
    Run("EffectUIDepthAnchor.AddAnchor(GameObject.Find('Fx'), 7)");
    Frames(1);
    // A second call changes the anchor already there instead of adding another, which would leave
    // two offsets competing for the same materials.
    EXPECT_EQ(fx->GetComponents<citadel::effects::EffectUIDepthAnchor>().size(), 1u);
    EXPECT_EQ(glow->renderQueue(), 3007);
}

TEST_F(SmallEffectsTest, TheUIDepthPutsEveryRendererOnTopOfTheUI) {
    GameObject* fx = GameObject::Create("Fx");
    auto glow = std::make_shared<Material>("Fx/Glow");
    auto* r = Child(fx, "Spark")->AddComponent<citadel::engine::MeshRenderer>();
    r->SetSharedMaterial(glow);
    // The component sits on the parent while the renderer is on a child, so the check also covers
    // the search below it.
    fx->AddComponent<citadel::effects::EffectUIDepth>();
    Frames(1);
    EXPECT_EQ(r->sortingOrder(), 999);
    EXPECT_EQ(r->renderQueue(), 5000);  // 9999, within the queues a material has
}

TEST_F(SmallEffectsTest, UvScrollingStartsAtZeroWhenEnabledAndRotationFollowsFrameTime) {
    GameObject* go = GameObject::Create("Water");
    auto* r = go->AddComponent<citadel::engine::MeshRenderer>();
    r->SetSharedMaterial(std::make_shared<Material>("Fx/Water"));
    auto* uv = go->AddComponent<citadel::effects::UvRoll>();
    uv->xspeed = 0.5f;
    uv->yspeed = -1;
    auto* spin = go->AddComponent<citadel::effects::EffectRotateSelf>();
    Frames(2);
    // Two frames make 0.25 s: 0.5 * 0.25 = 0.125 and -1 * 0.25 = -0.25.
    EXPECT_EQ(r->material()->mainTextureOffset(), citadel::engine::Vector2(0.125f, -0.25f));
    // 22.5 degrees in 0.25 s is the default spin of 90 degrees a second about x.
    EXPECT_NEAR(go->transform()->localEulerAngles().x, 22.5f, 1e-3f);
    uv->SetEnabled(false);
    uv->SetEnabled(true);
    Frames(1);
    // One frame after enabling again gives 0.5 * 0.125 = 0.0625; had the offset carried on from
    // before, x would be 0.1875.
    EXPECT_EQ(r->material()->mainTextureOffset(), citadel::engine::Vector2(0.0625f, -0.125f));
    (void)spin;
    // Fetched before the component goes, so the test can see that the renderer's own material
    // instance is destroyed along with it.
    citadel::engine::Material* own = r->material();
    citadel::engine::Object::DestroyNow(uv);
    Frames(1);
    EXPECT_TRUE(own->IsDestroyed());
}

TEST_F(SmallEffectsTest, ACustomShadowFindsTheCasterBelowItsLight) {
    GameObject* ground = GameObject::Create("Ground");
    ground->SetLayer(8);
    // The box is 1 high and centred on the origin, so its top is at y = 0.5, where the ray from
    // the lamp lands.
    ground->AddComponent<citadel::engine::BoxCollider>()->size = {10, 1, 10};
    GameObject* lamp = GameObject::Create("Lamp");
    lamp->transform()->SetPosition({1, 5, 2});
    lamp->transform()->SetEulerAngles({-90, 0, 0});  // forward up: the ray goes down
    GameObject* blob = GameObject::Create("Blob");
    auto* r = blob->AddComponent<citadel::engine::MeshRenderer>();
    r->SetSharedMaterial(std::make_shared<Material>("Fx/Blob"));
    auto* shadow = blob->AddComponent<citadel::effects::CustomShadow>();
    shadow->lightSource = citadel::engine::Handle<citadel::engine::Transform>(lamp->transform());
    // The mask has to hold the ground's layer, 8, for the ray to hit it.
    shadow->shadowCastersLayer = 1 << 8;
    Frames(1);
    EXPECT_EQ(r->material()->GetVector("_ShadowPosition"), citadel::engine::Vector4(1, 0.5f, 2, 0));
    // The distance from the lamp at y = 5 down to the hit at y = 0.5.
    EXPECT_NEAR(r->material()->GetFloat("_ShadowSize"), 4.5f, 1e-4f);
    // Nothing is on layer 9, so the ray misses and the size falls back to 0.1 instead of keeping
    // the earlier 4.5.
    shadow->shadowCastersLayer = 1 << 9;
    Frames(1);
    EXPECT_FLOAT_EQ(r->material()->GetFloat("_ShadowSize"), 0.1f);
}

}  // namespace

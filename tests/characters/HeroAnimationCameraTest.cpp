/*
 * Checks the component that shows a model inside a UI texture: where it places itself, how it
 * sizes and lends its render target, how often it draws and what it gives back when destroyed.
 * Make builds the widget, showcase and camera hierarchy, and Frames then carries it through start
 * and initialisation, so settings a showcase reads while initialising are made between the two.
 * Placement counters, scales and quality switches are static and shared by all showcases. The
 * constructor resets the counters and scales, while the post effect test restores the switches it
 * changes.
 */
#include "characters/HeroAnimationCamera.h"

#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/FrameDriver.h"
#include "platform/bundle/Asset.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/PostEffectLayer.h"
#include "platform/engine/RenderTarget.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UITexture.h"

namespace {

using citadel::engine::Camera;
using citadel::engine::GameObject;
using citadel::engine::Object;
using citadel::engine::RenderTargetPool;
using citadel::engine::Vector3;
using citadel::testing::ExpectNear;
using citadel::uikit::UITexture;
using H = HeroAnimationCamera;

// Spacing between neighbouring showcases on each axis, about 11.378 units.
constexpr float kStep = 4096.0f / 360.0f;

// A texture widget, the showcase on its child and the camera below that.
struct Showcase {
    UITexture* widget = nullptr;
    H* hero = nullptr;
    Camera* camera = nullptr;
};

class HeroAnimationCameraTest : public citadel::testing::EngineTest {
protected:
    HeroAnimationCameraTest() {
        // Placement follows from these counters, so a value left by an earlier test would shift
        // the expected positions.
        H::index = 0;
        H::stackIndex = 0;
        H::textureScale = 1.5f;
        H::uiTextureScale = 1.0f;
        H::frameSpeed = 1.0f;
    }

    // Builds the three levels without running a frame, which lets the caller still change the
    // component, camera or widget before initialisation.
    static Showcase Make(int width = 200, int height = 100, bool withCamera = true) {
        Showcase s;
        GameObject* panel = GameObject::Create("View");
        s.widget = panel->AddComponent<UITexture>();
        s.widget->SetWidth(width);
        s.widget->SetHeight(height);
        GameObject* holder = GameObject::Create("Hero");
        holder->transform()->SetParent(panel->transform(), false);
        if (withCamera) {
            GameObject* eye = GameObject::Create("HeroCamera");
            eye->transform()->SetParent(holder->transform(), false);
            s.camera = eye->AddComponent<Camera>();
        }
        // Added last, so the widget above and the camera below are already in place whenever the
        // component looks for them.
        s.hero = holder->AddComponent<H>();
        return s;
    }
    // Start runs in the first frame, initialisation in the next one.
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) driver.RunFrame(dt);
    }
};

// The first showcase stands one step out on each axis and the second two steps, about 22.756,
// which keeps their models out of each other's view. With the counter at 2000 the next one starts
// over at one step.
TEST_F(HeroAnimationCameraTest, ShowcasesArePlacedApartAndTheCounterWrapsAfter2000) {
    const Showcase first = Make();
    const Showcase second = Make();
    Frames(2);
    ExpectNear(first.camera->transform()->position(), Vector3(kStep, kStep, kStep), 1e-3f);
    EXPECT_NEAR(first.camera->transform()->position().x, 11.378f, 1e-3f);
    ExpectNear(second.camera->transform()->position(), Vector3(2, 2, 2) * kStep, 1e-3f);
    EXPECT_EQ(H::stackIndex, 2);
    H::index = 2000;
    const Showcase wrapped = Make();
    Frames(2);
    ExpectNear(wrapped.camera->transform()->position(), Vector3(kStep, kStep, kStep), 1e-3f);
}

// When the last live showcase goes, stackIndex reaches 0 and the placement counter restarts too.
// Without that, the third showcase would stand at three steps instead of one.
TEST_F(HeroAnimationCameraTest, AfterEveryShowcaseIsGoneTheNextIsPlacedFirst) {
    const Showcase a = Make();
    const Showcase b = Make();
    Frames(2);
    Object::DestroyNow(a.hero->gameObject());
    Object::DestroyNow(b.hero->gameObject());
    EXPECT_EQ(H::stackIndex, 0);
    EXPECT_EQ(H::index, 0);
    const Showcase c = Make();
    Frames(2);
    ExpectNear(c.camera->transform()->position(), Vector3(kStep, kStep, kStep), 1e-3f);
}

struct SizeCase {
    int texScale;
    int widgetW, widgetH, textureW, textureH;
};

// texScale enlarges the widget, and textureScale of 1.5 then enlarges the texture: 200 * 2 = 400
// wide for the widget and 400 * 1.5 = 600 for the texture.
TEST_F(HeroAnimationCameraTest, TheTargetAndTheWidgetAreSizedFromTheWidget) {
    for (const SizeCase& c : {SizeCase{1, 200, 100, 300, 150}, SizeCase{2, 400, 200, 600, 300}}) {
        SCOPED_TRACE(c.texScale);
        const Showcase s = Make(200, 100);
        s.hero->texScale = c.texScale;
        Frames(2);
        EXPECT_EQ(s.widget->width(), c.widgetW);
        EXPECT_EQ(s.widget->height(), c.widgetH);
        EXPECT_EQ(s.hero->texture_width(), c.textureW);
        EXPECT_EQ(s.hero->texture_height(), c.textureH);
        ASSERT_TRUE(s.camera->target());
        EXPECT_EQ(s.camera->target()->width(), c.textureW);
        EXPECT_EQ(s.widget->mainTexture(), s.camera->target());
        // The showcase asks for its draws itself, so the camera stays disabled and the engine does
        // not render it a second time.
        EXPECT_FALSE(s.camera->enabled());
    }
}

// A width of 0 would ask for an empty target. Initialisation still completes, but nothing is taken
// from the pool.
TEST_F(HeroAnimationCameraTest, AWidgetWithoutAreaGetsNoTarget) {
    const Showcase s = Make(0, 100);
    Frames(3);
    EXPECT_TRUE(s.hero->isInit());
    EXPECT_FALSE(s.camera->target());
    EXPECT_EQ(RenderTargetPool::lentCount(), 0u);
}

TEST_F(HeroAnimationCameraTest, TheShowcaseDrawsOncePerFrameAfterInitialising) {
    Make();
    Frames(2);
    // Forgets the draws made while starting up, so the totals cover just the frames that follow.
    Camera::ClearRenders();
    Frames(3);
    EXPECT_EQ(Camera::RenderTotal(), 3);
    // Below 1 the showcase skips frames: ten frames at 0.45 give five draws.
    H::frameSpeed = 0.45f;
    Camera::ClearRenders();
    Frames(10);
    EXPECT_EQ(Camera::RenderTotal(), 5);
}

TEST_F(HeroAnimationCameraTest, DestroyingGivesBackOnlyTheTargetItTook) {
    const Showcase own = Make();
    const Showcase given = Make();
    auto scripted = RenderTargetPool::Get(64, 64);
    // Set before the first frame, so initialisation finds a target in place and takes none from
    // the pool. The two lent targets are therefore this one and the one that the other showcase
    // took.
    given.camera->SetTarget(scripted);
    Frames(2);
    EXPECT_EQ(RenderTargetPool::lentCount(), 2u);
    Object::DestroyNow(given.hero->gameObject()->transform()->parent()->gameObject());
    // Still two, because the showcase does not return a target that it was handed.
    EXPECT_EQ(RenderTargetPool::lentCount(), 2u);
    Object::DestroyNow(own.hero->gameObject());
    EXPECT_EQ(RenderTargetPool::lentCount(), 1u);
    // Just the holder was destroyed, so the widget lives on and must not keep showing a texture
    // that went back to the pool.
    EXPECT_FALSE(own.widget->mainTexture());
}

// The orbit is timed by frame time: it still runs after five frames of half a second and has ended
// after seven. Ending it clears isShowSkyBox but leaves the camera in sky clear mode.
TEST_F(HeroAnimationCameraTest, TheSkyBoxOrbitStopsAfterItsTime) {
    const Showcase s = Make();
    GameObject* centre = GameObject::Create("Centre");
    s.hero->isShowSkyBox = true;
    s.hero->PointTransform = centre->transform();
    s.hero->transform()->SetPosition({10, 0, 0});
    Frames(5, 0.5f);  // the first frame starts the component
    EXPECT_TRUE(s.hero->isShowSkyBox);
    // It turned about the centre, keeping its distance.
    EXPECT_LT(s.hero->transform()->position().z, -1.0f);
    EXPECT_NEAR(s.hero->transform()->position().magnitude(), 10.0f, 1e-3f);
    Frames(2, 0.5f);
    EXPECT_FALSE(s.hero->isShowSkyBox);
    const Vector3 stopped = s.hero->transform()->position();
    Frames(3, 0.5f);
    ExpectNear(s.hero->transform()->position(), stopped);
    EXPECT_EQ(s.camera->clearMode(), citadel::engine::ClearMode::Sky);
}

// With PointTransform left null the timer must still run out, and no error may be logged on the
// way.
TEST_F(HeroAnimationCameraTest, ASkyBoxShowcaseWithoutCentreCountsDownWithoutTurning) {
    const Showcase s = Make();
    s.hero->isShowSkyBox = true;
    Frames(8, 0.5f);
    EXPECT_FALSE(s.hero->isShowSkyBox);
    EXPECT_EQ(log.Count(citadel::engine::LogKind::Error), 0u);
    EXPECT_EQ(log.Count(citadel::engine::LogKind::Exception), 0u);
}

TEST_F(HeroAnimationCameraTest, HighRangeShowcasesGetAPostEffectLayerOnlyWithResourcesAndTheMasterSwitch) {
    H::InitPostResources(std::make_shared<citadel::bundle::Asset>("post/kit", "post", ""));
    H::antialiasingLevel = 1;
    H::HDR = false;
    const Showcase plain = Make();
    // HDR is static but read at initialisation, so these frames have to run before it is switched
    // on; plain keeps the old value afterwards.
    Frames(2);
    H::HDR = true;
    const Showcase bright = Make();
    Frames(2);
    EXPECT_FALSE(plain.camera->hdr());
    EXPECT_FALSE(plain.hero->gameObject()->GetComponent<citadel::engine::PostEffectLayer>());
    EXPECT_TRUE(bright.camera->hdr());
    // The layer sits on the showcase's own object rather than on the camera's.
    const auto* post = bright.hero->gameObject()->GetComponent<citadel::engine::PostEffectLayer>();
    ASSERT_TRUE(post);
    EXPECT_EQ(post->resourcesName(), "post/kit");
    EXPECT_EQ(post->trigger(), bright.hero->transform());
    EXPECT_EQ(post->finalPass().smoothing, citadel::engine::EdgeSmoothing::FastApproximate);
    EXPECT_TRUE(post->finalPass().keepAlpha && post->finalPass().blitToCameraTarget);
    // The fixture does not reset these statics, and later tests would otherwise get post effect
    // layers as well.
    H::InitPostResources(nullptr);
    H::HDR = false;
    H::antialiasingLevel = 0;
}

// The first call remembers the role's own position and each later call offsets from that. Two
// offsets of 1 on x turn (1, 2, 3) into (2, 2, 3), not (3, 2, 3).
TEST_F(HeroAnimationCameraTest, RoleOffsetsDoNotAccumulate) {
    const Showcase s = Make();
    GameObject* role = GameObject::Create("Role");
    role->transform()->SetLocalPosition({1, 2, 3});
    s.hero->SetRoleOffsetPos(role->transform(), 1, 0, 0);
    s.hero->SetRoleOffsetPos(role->transform(), 1, 0, 0);
    ExpectNear(role->transform()->localPosition(), {2, 2, 3});
}

}  // namespace

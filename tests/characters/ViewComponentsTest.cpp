/*
 * Checks a set of small view components that place, turn or scale an object from a target, the
 * main camera or pointer input. Where a component has a direct entry point, such as Place,
 * GetTexture, OnDrag or Face, the test calls it without running a frame. The others are driven by
 * frames: one frame starts the component or records the first touches, and input injected
 * afterwards takes effect in the next.
 */
#include "characters/ViewComponents.h"

#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIInputDevice.h"

namespace {

using citadel::engine::Camera;
using citadel::engine::GameObject;
using citadel::engine::Vector3;
using citadel::testing::ExpectNear;

class ViewComponentsTest : public citadel::testing::EngineTest {
protected:
    // Touch and pointer state is global, so fingers left down by an earlier test would be taken
    // for part of a gesture here.
    ViewComponentsTest() { citadel::uikit::UIInputDevice::Reset(); }
};

// A path that records what it was told.
class RecordedPath : public citadel::engine::Component, public CameraPathPlayer {
public:
    bool playing = false;
    int rewinds = 0, evaluations = 0;
    bool isPlaying() const override { return playing; }
    void Play() override { playing = true; }
    void Pause() override { playing = false; }
    void Rewind() override { ++rewinds; }
    void Evaluate() override { ++evaluations; }
};

// With its defaults the camera aims at a point 1 above the target and stands 14 back from it. For
// a target at the origin that is about (8.207, 8.829, -8.207).
TEST_F(ViewComponentsTest, ALockedCameraStandsAboveTheTargetAndBacksOffAlongItsView) {
    GameObject* hero = GameObject::Create("Hero");
    auto* lock = GameObject::Create("Cam")->AddComponent<LockTargetCamera>();
    lock->target = hero->transform();
    lock->Place();
    // Forward at pitch 34, yaw -45: (sin -45 cos 34, -sin 34, cos -45 cos 34).
    const Vector3 forward(-0.586218f, -0.559193f, 0.586218f);
    ExpectNear(lock->transform()->position(), Vector3(0, 1, 0) - forward * 14.0f, 1e-3f);
    ExpectNear(lock->transform()->forward(), forward, 1e-4f);
}

// A caller may keep an earlier picture, so a second capture must not draw into it. The camera
// renders into the new target just for the capture and has none set afterwards.
TEST_F(ViewComponentsTest, EachCaptureIsANewPictureAndTheCameraKeepsItsTarget) {
    GameObject* eye = GameObject::Create("Eye");
    eye->AddComponent<Camera>();
    auto* capture = eye->AddComponent<CaptrueCamera>();
    const auto first = capture->GetTexture();
    const auto second = capture->GetTexture();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->format(), citadel::engine::TargetFormat::Rgb565);
    EXPECT_EQ(first->depthBits(), 16);
    EXPECT_FALSE(eye->GetComponent<Camera>()->target());
    EXPECT_EQ(Camera::Renders().back().target, second->instanceId());
}

// The model turns half a degree per pixel against the drag, so -60 pixels give +30 degrees.
TEST_F(ViewComponentsTest, ADragTurnsTheModelAboutTheVertical) {
    GameObject* model = GameObject::Create("Model");
    auto* spin = GameObject::Create("View")->AddComponent<SpinWithMouseTwo>();
    spin->target = model->transform();
    spin->OnDrag({-60, 0});
    EXPECT_NEAR(model->transform()->localEulerAngles().y, 30, 1e-3f);
}

// With LookMode on, the height difference is dropped and the direction (10, 10, 0) becomes (1, 0,
// 0). With it off, the board tilts up by 45 degrees as well.
TEST_F(ViewComponentsTest, FacingTheMainCameraTurnsOnlyAboutTheVertical) {
    GameObject* eye = GameObject::Create("Eye");
    eye->SetTag("MainCamera");
    eye->AddComponent<Camera>();
    eye->transform()->SetPosition({10, 10, 0});
    auto* board = GameObject::Create("Board")->AddComponent<LookAtMainCamera>();
    board->LookMode = true;
    board->Face();
    ExpectNear(board->transform()->forward(), {1, 0, 0}, 1e-4f);
    board->LookMode = false;
    board->Face();
    ExpectNear(board->transform()->forward(), Vector3(10, 10, 0).normalized(), 1e-4f);
}

TEST_F(ViewComponentsTest, AFollowerCopiesTheMainCameraObjectsPosition) {
    // This object has neither a Camera nor a tag, so the follower can find it by its name alone.
    GameObject* eye = GameObject::Create("Main Camera");
    auto* follower = GameObject::Create("Follower")->AddComponent<FollowCamera>();
    driver.RunFrame(0.02f);
    eye->transform()->SetPosition({3, 4, 5});
    driver.RunFrame(0.02f);
    ExpectNear(follower->transform()->position(), {3, 4, 5});
}

// Spreading the fingers by 100 pixels adds 30 to the scale and lowers the model by 50, which keeps
// 530 and -950 inside the limits.
TEST_F(ViewComponentsTest, PinchingScalesTheModelOnlyWithinItsLimits) {
    using citadel::uikit::UIInputDevice;
    using citadel::uikit::UITouchPhase;
    GameObject* model = GameObject::Create("Model");
    model->transform()->SetLocalScale({500, 500, 500});
    model->transform()->SetLocalPosition({0, -900, 0});
    auto* change = GameObject::Create("View")->AddComponent<ChangeWithMouse>();
    change->ChangeMoudel = model->transform();
    change->speed = 1;
    UIInputDevice::InjectTouch(0, UITouchPhase::Began, {100, 100});
    UIInputDevice::InjectTouch(1, UITouchPhase::Began, {200, 100});
    driver.RunFrame(0.02f);
    UIInputDevice::InjectTouch(1, UITouchPhase::Moved, {300, 100});  // 100 pixels apart more
    driver.RunFrame(0.02f);
    ExpectNear(model->transform()->localScale(), {530, 530, 530});
    ExpectNear(model->transform()->localPosition(), {0, -950, 0});
    // At the same rate, 1000 pixels more would give a scale of 830 and a height of -1450. The step
    // is dropped whole instead of being cut to the limits, so both values stay as they were.
    UIInputDevice::InjectTouch(1, UITouchPhase::Moved, {1300, 100});  // would pass 720 and -1200
    driver.RunFrame(0.02f);
    ExpectNear(model->transform()->localScale(), {530, 530, 530});
    ExpectNear(model->transform()->localPosition(), {0, -950, 0});
    // A pinch switches canRotion off, so the same fingers do not turn the model as well.
    EXPECT_FALSE(change->canRotion);
}

// Releasing button 0 switches between playing and paused. Releasing button 1 rewinds the path,
// evaluates it and plays it, whatever state it was in.
TEST_F(ViewComponentsTest, PointerReleasesToggleAndRestartTheCameraPath) {
    using citadel::uikit::UIInputDevice;
    GameObject* go = GameObject::Create("Path");
    auto* path = go->AddComponent<RecordedPath>();
    go->AddComponent<SimplePathControl>();
    driver.RunFrame(0.02f);
    UIInputDevice::InjectPointerDown({1, 1}, 0);
    UIInputDevice::InjectPointerUp({1, 1}, 0);
    driver.RunFrame(0.02f);
    EXPECT_TRUE(path->playing);
    // There is no press before this release, since the control reacts to the release by itself.
    UIInputDevice::InjectPointerUp({1, 1}, 0);
    driver.RunFrame(0.02f);
    EXPECT_FALSE(path->playing);
    UIInputDevice::InjectPointerDown({1, 1}, 1);
    UIInputDevice::InjectPointerUp({1, 1}, 1);
    driver.RunFrame(0.02f);
    EXPECT_TRUE(path->playing);
    // Exactly one, which also shows that the two toggles before it did not rewind the path.
    EXPECT_EQ(path->rewinds, 1);
    EXPECT_EQ(path->evaluations, 1);
}

}  // namespace

/*
 * Checks how pinches and drags become camera distance, pitch and yaw in the shared GameConfig, and
 * how the results are stored and announced to scripts. Some tests call UpdateZoom and
 * UpdateRotation directly, others inject touches and run frames, and both routes are held to the
 * same numbers. The SceneCite functions reach the component without a pointer to it, so they and
 * the script callback are reset around each test.
 */
#include "characters/CameraZoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "assets/SceneCite.h"
#include "core/runtime/GameConfig.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SettingsStore.h"
#include "platform/ui/UIInputDevice.h"
#include "support/TempDir.h"

namespace {

using citadel::engine::GameObject;
using citadel::engine::SettingsStore;
using citadel::engine::Vector2;
using citadel::uikit::UIInputDevice;
using citadel::uikit::UITouchPhase;

class CameraZoomTest : public citadel::testing::EngineTest {
protected:
    CameraZoomTest() {
        // Settings go to a temporary directory, so values stored by one run cannot be read by the
        // next.
        SettingsStore::SetDefaultPath((dir.path() / "settings.db").string());
        GameFramework::SceneCite::Reset();
        UIInputDevice::Reset();
        config = GameConfig::Create();
        // The callback captures this fixture, so the destructor has to replace it before the
        // fixture is gone.
        CameraZoom::SetScriptCall([this](std::string_view name) { calls.emplace_back(name); });
        zoom = GameObject::Create("CameraZoom")->AddComponent<CameraZoom>();
        driver.RunFrame(0.02f);
    }
    ~CameraZoomTest() override {
        CameraZoom::SetScriptCall({});
        GameFramework::SceneCite::Reset();
    }
    // A missing key reads as -1, a value none of the tests expects, so a write that did not happen
    // shows up.
    static float Stored(std::string_view key) { return SettingsStore::Default().GetFloat(key, -1); }
    void ExpectFraming(float distance, float pitch) const {
        EXPECT_NEAR(config->cameraDistance, distance, 1e-4f);
        EXPECT_NEAR(config->cameraAngle, pitch, 1e-4f);
    }

    citadel::testing::TempDir dir;
    GameConfig* config = nullptr;
    CameraZoom* zoom = nullptr;
    std::vector<std::string> calls;
};

TEST_F(CameraZoomTest, APinchZoomsInAndCouplesThePitchUntilTheLowerBounds) {
    ExpectFraming(18, 34);
    zoom->UpdateZoom(10);
    ExpectFraming(16.7f, 32.7f);
    zoom->UpdateZoom(60);
    ExpectFraming(11, 32);
    EXPECT_EQ(calls, (std::vector<std::string>{"UpdateCameraConfig", "UpdateCameraConfig"}));
    EXPECT_NEAR(Stored(CameraZoom::CAMERQ_ZOOM_DISTANCE), 11, 1e-4f);
    EXPECT_NEAR(Stored(CameraZoom::CAMERQ_ZOOM_ANGLE), 32, 1e-4f);
}

struct OutCase {
    float mag;
    float distance, pitch;
};

// The start distance of 18 already lies above the upper bound of 17, so the smallest step outwards
// pulls it back to 17. Pitch rises to 34.13 for -1, while -31 would give 38.03 and is cut to 38.
TEST_F(CameraZoomTest, ZoomingOutClampsOnlyAtTheUpperBounds) {
    // From 18 / 34: the distance bound bites at once, the pitch bound later.
    for (const OutCase& c : {OutCase{-1, 17, 34.13f}, OutCase{-31, 17, 38}}) {
        SCOPED_TRACE(c.mag);
        config->cameraDistance = 18;
        config->cameraAngle = 34;
        zoom->Clear();
        zoom->UpdateZoom(c.mag);
        ExpectFraming(c.distance, c.pitch);
    }
}

// With equal limits the distance range is zero, so there is no ratio to derive a pitch change from
// and pitch stays at 34. Zooming in checks the lower bound alone, which is why 16.7 is kept
// although the maximum is 15.
TEST_F(CameraZoomTest, EqualDistanceLimitsCoupleNoPitch) {
    zoom->minDistance = zoom->maxDistance = 15;
    zoom->UpdateZoom(10);
    ExpectFraming(16.7f, 34);
}

// A drag needs an earlier position to measure from. Moving from 500 to 550 turns the yaw by 50 *
// 0.2 = 10 degrees, from -45 to -35.
TEST_F(CameraZoomTest, TheFirstRotationAfterClearOnlyRecordsThePosition) {
    zoom->UpdateRotation(500);
    EXPECT_FLOAT_EQ(config->cameraLensRotation, -45);
    EXPECT_TRUE(calls.empty());
    zoom->UpdateRotation(550);
    EXPECT_NEAR(config->cameraLensRotation, -35, 1e-4f);
    EXPECT_NEAR(Stored(CameraZoom::CAMERQ_ZOOM_ANGLE_Y), -35, 1e-4f);
    zoom->Clear();
    // As the first position after Clear this extreme value is merely recorded; taken as a movement
    // it would throw the yaw far off.
    zoom->UpdateRotation(-1e30f);
    EXPECT_TRUE(std::isfinite(config->cameraLensRotation));
    EXPECT_NEAR(config->cameraLensRotation, -35, 1e-4f);
}

// The zoom and the 100 pixel turn first move all three values off their defaults, so the reset has
// something to undo in both the configuration and the store.
TEST_F(CameraZoomTest, ResetDefaultRestoresTheStartFramingAndWritesTheThreeKeys) {
    zoom->UpdateZoom(10);
    zoom->UpdateRotation(0);
    zoom->UpdateRotation(100);
    GameFramework::SceneCite::CameraResetDefault();
    ExpectFraming(18, 34);
    EXPECT_FLOAT_EQ(config->cameraLensRotation, -45);
    EXPECT_FLOAT_EQ(Stored(CameraZoom::CAMERQ_ZOOM_ANGLE), 34);
    EXPECT_FLOAT_EQ(Stored(CameraZoom::CAMERQ_ZOOM_DISTANCE), 18);
    EXPECT_FLOAT_EQ(Stored(CameraZoom::CAMERQ_ZOOM_ANGLE_Y), -45);
}

TEST_F(CameraZoomTest, TheSceneAnchorsSwitchTheComponent) {
    GameFramework::SceneCite::EnableCameraOpreate(false);
    EXPECT_FALSE(zoom->enabled());
    GameFramework::SceneCite::SetJesture(true);
    EXPECT_TRUE(zoom->enabled());
}

// The first component stays the registered instance when another one is added.
TEST_F(CameraZoomTest, ASecondInstanceIsRefused) {
    GameObject::Create("Another")->AddComponent<CameraZoom>();
    EXPECT_EQ(CameraZoom::_instance(), zoom);
}

// The first frame with both fingers down records their gap of 200 pixels and changes nothing.
// Widening it to 1200 gives the same framing as UpdateZoom(10).
TEST_F(CameraZoomTest, TwoFingersSpreadingApartZoomIn) {
    UIInputDevice::InjectTouch(0, UITouchPhase::Began, {100, 100});
    UIInputDevice::InjectTouch(1, UITouchPhase::Began, {300, 100});
    driver.RunFrame(0.02f);
    ExpectFraming(18, 34);
    UIInputDevice::InjectTouch(1, UITouchPhase::Moved, {1300, 100});
    driver.RunFrame(0.02f);
    ExpectFraming(16.7f, 32.7f);
}

TEST_F(CameraZoomTest, OneFingerDraggingTurnsTheYawFromWhereItStarted) {
    UIInputDevice::InjectTouch(0, UITouchPhase::Began, {400, 100});
    driver.RunFrame(0.02f);
    EXPECT_FLOAT_EQ(config->cameraLensRotation, -45);
    UIInputDevice::InjectTouch(0, UITouchPhase::Moved, {450, 100});
    driver.RunFrame(0.02f);
    EXPECT_NEAR(config->cameraLensRotation, -35, 1e-4f);
    UIInputDevice::InjectTouch(0, UITouchPhase::Ended, {450, 100});
    driver.RunFrame(0.02f);
    // The new touch lands 350 pixels left of the old one. Measured from there the yaw would jump
    // by 70 degrees, so lifting the finger must forget the last position.
    UIInputDevice::InjectTouch(0, UITouchPhase::Began, {100, 100});
    driver.RunFrame(0.02f);
    EXPECT_NEAR(config->cameraLensRotation, -35, 1e-4f);
}

}  // namespace

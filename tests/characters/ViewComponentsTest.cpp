#include "characters/ViewComponents.h"

#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace {

using citadel::engine::Camera;
using citadel::engine::GameObject;
using citadel::engine::Vector3;
using citadel::testing::ExpectNear;

class ViewComponentsTest : public citadel::testing::EngineTest {};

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

TEST_F(ViewComponentsTest, ADragTurnsTheModelAboutTheVertical) {
    GameObject* model = GameObject::Create("Model");
    auto* spin = GameObject::Create("View")->AddComponent<SpinWithMouseTwo>();
    spin->target = model->transform();
    spin->OnDrag({-60, 0});
    EXPECT_NEAR(model->transform()->localEulerAngles().y, 30, 1e-3f);
}

}  // namespace

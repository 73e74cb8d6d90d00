/*
 * Checks the camera's geometry against hand-computed numbers, then how cameras are found and
 * drawn. A camera's transform, projection, viewport and target together decide how a world point
 * becomes a viewport or pixel position, whose z carries the distance along the view axis. Pixel
 * and viewport y grow upward. The last tests leave geometry aside and follow tags, enabled flags
 * and drawing order through the lookup functions and the list of render records.
 */
#include "platform/engine/Camera.h"

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;

namespace {

// The default tolerance is ten times looser than that of the fixture header's helper of the same
// name. The two do not clash, because only EngineTest is brought in from that namespace.
void ExpectNear(Vector3 got, Vector3 want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

class CameraTest : public EngineTest {
protected:
    // The base constructor resets the engine first, so the size set here holds for the test. The
    // expected pixels and the 2:1 aspect below depend on it.
    CameraTest() { Screen::SetResolution(200, 100); }

    // Without arguments the camera sits at the origin looking along +Z. It carries no tag, so
    // Camera::Main() does not return it until a test tags its object.
    Camera* MakeCamera(Vector3 position = {}, Vector3 euler = {}, std::string name = "Cam") {
        GameObject* go = GameObject::Create(std::move(name));
        go->transform()->SetPosition(position);
        go->transform()->SetEulerAngles(euler);
        return go->AddComponent<Camera>();
    }
};

}  // namespace

TEST_F(CameraTest, PerspectiveProjectionMatchesHandComputedPixels) {
    // 90 degrees vertically on a 2:1 screen: at distance d the view spans
    // 2d high and 4d wide.
    Camera* cam = MakeCamera();
    cam->SetFieldOfView(90);
    // For the first row, at distance 2 the view is 8 wide and 4 high: x is (0.5 + 1/8) * 200 = 125
    // and y is (0.5 + 0.5/4) * 100 = 62.5. In the last row the point lies 5 ahead and 1 to the
    // right of the turned camera, so x is (0.5 + 1/20) * 200 = 110.
    struct Case {
        Vector3 camPos, camEuler, world, pixel;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 0.5f, 2}, {125, 62.5f, 2}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 5}, {100, 50, 5}},
        {{0, 0, 0}, {0, 0, 0}, {-4, -1, 2}, {0, 25, 2}},
        // Turned to look along +X: its right is world -Z.
        {{0, 0, -10}, {0, 90, 0}, {5, 1, -10}, {100, 60, 5}},
        {{0, 0, -10}, {0, 90, 0}, {5, 0, -11}, {110, 50, 5}},
    };
    for (const Case& c : cases) {
        cam->transform()->SetPosition(c.camPos);
        cam->transform()->SetEulerAngles(c.camEuler);
        ExpectNear(cam->WorldToPixel(c.world), c.pixel);
    }
}

TEST_F(CameraTest, MatricesHaveTheirHandComputedCells) {
    Camera* cam = MakeCamera({0, 0, -10});
    cam->SetFieldOfView(90);
    cam->SetNearPlane(1);
    cam->SetFarPlane(3);
    // View space looks along -Z, hence m22 = -1. The camera's own z of -10 must map to 0, and
    // -(-10) + m23 = 0 gives m23 = -10.
    const Matrix4x4 v = cam->ViewMatrix();
    EXPECT_FLOAT_EQ(v.m00, 1);
    EXPECT_FLOAT_EQ(v.m11, 1);
    EXPECT_FLOAT_EQ(v.m22, -1);
    EXPECT_FLOAT_EQ(v.m23, -10);
    // With near 1 and far 3, m22 is -(3 + 1) / (3 - 1) = -2 and m23 is -2 * 3 * 1 / (3 - 1) = -3.
    // m11 is 1 / tan(45 degrees) = 1, and m00 is that divided by the aspect of 2. m32 = -1 puts
    // the distance into w for the perspective divide.
    const Matrix4x4 p = cam->ProjectionMatrix();
    EXPECT_FLOAT_EQ(p.m00, 0.5f);
    EXPECT_FLOAT_EQ(p.m11, 1);
    EXPECT_FLOAT_EQ(p.m22, -2);
    EXPECT_FLOAT_EQ(p.m23, -3);
    EXPECT_FLOAT_EQ(p.m32, -1);
    EXPECT_FLOAT_EQ(p.m33, 0);
    // The near plane maps to -1 and the far plane to +1 in clip depth.
    EXPECT_NEAR(cam->ViewProjectionMatrix().MultiplyPoint({0, 0, -9}).z, -1, 1e-5);
    // World z -7 is view z -3, so clip z is -2 * -3 - 3 = 3 and w is 3, which divides to 1.
    EXPECT_NEAR(cam->ViewProjectionMatrix().MultiplyPoint({0, 0, -7}).z, 1, 1e-5);
}

TEST_F(CameraTest, OrthographicViewSpansItsHalfHeightTimesTheAspect) {
    Camera* cam = MakeCamera();
    cam->SetProjection(Projection::Orthographic);
    // Half height 5 at aspect 2 gives a view 20 wide and 10 high, so x = 5 lands at 0.5 + 5/20 =
    // 0.75 whatever its distance.
    cam->SetOrthoHalfHeight(5);
    ExpectNear(cam->WorldToViewport({5, 2.5f, 7}), {0.75f, 0.75f, 7});
    ExpectNear(cam->WorldToViewport({-10, -5, 1}), {0, 0, 1});
    // The ray starts 0.3 in front of the camera plane at the point's own x and y, and runs
    // parallel to the view axis instead of spreading from the camera.
    const Ray ray = cam->RayThroughViewport({0.75f, 0.75f, 0});
    ExpectNear(ray.origin, {5, 2.5f, 0.3f});
    ExpectNear(ray.direction, {0, 0, 1});
}

TEST_F(CameraTest, ViewportAndTargetDecideThePixelAreaAndAspect) {
    Camera* cam = MakeCamera();
    cam->SetViewport({0.5f, 0, 0.5f, 1});
    EXPECT_EQ(cam->pixelArea(), Rect(100, 0, 100, 100));
    EXPECT_FLOAT_EQ(cam->aspect(), 1);
    ExpectNear(cam->ViewportToPixel({0.5f, 0.5f, 3}), {150, 50, 3});
    // Unclipped, this covers x from -100 to 100 and y from 50 to 150; the part on the 200 by 100
    // screen is 100 by 50.
    cam->SetViewport({-0.5f, 0.5f, 1, 1});  // clipped to the surface
    EXPECT_EQ(cam->pixelArea(), Rect(0, 50, 100, 50));
    // The target replaces the screen as the surface that the viewport is measured against.
    cam->SetTarget(std::make_shared<RenderTarget>(64, 32, 0, TargetFormat::Rgba8, "Shot"));
    cam->SetViewport({0, 0, 1, 1});
    EXPECT_EQ(cam->pixelArea(), Rect(0, 0, 64, 32));
    // A set aspect overrides the one from the pixel area until ResetAspect, after which 64 / 32 =
    // 2 applies again.
    cam->SetAspect(3);
    EXPECT_FLOAT_EQ(cam->aspect(), 3);
    cam->ResetAspect();
    EXPECT_FLOAT_EQ(cam->aspect(), 2);
}

TEST_F(CameraTest, ConversionsRoundTripOnATableOfPoints) {
    struct Placement {
        Vector3 position, euler;
        Projection projection;
    } placements[] = {
        {{0, 0, 0}, {0, 0, 0}, Projection::Perspective},
        {{3, 12, -20}, {35, -20, 0}, Projection::Perspective},
        {{-7, 2, 5}, {10, 135, 15}, Projection::Perspective},
        {{1, 30, 1}, {90, 0, 0}, Projection::Orthographic},
        {{-4, 5, 6}, {20, 210, -30}, Projection::Orthographic},
    };
    // Some points fall behind a camera, such as (-5, 0.5, 40) for the third placement, so the
    // round trip must hold for negative distances too.
    const Vector3 points[] = {{0, 0, 10}, {1, 2, 3}, {-5, 0.5f, 40}, {12, -3, 7}, {0.25f, 9, 100}, {-30, -20, 15}};
    Camera* cam = MakeCamera();
    cam->SetOrthoHalfHeight(20);
    for (const Placement& p : placements) {
        cam->transform()->SetPosition(p.position);
        cam->transform()->SetEulerAngles(p.euler);
        cam->SetProjection(p.projection);
        for (Vector3 world : points) {
            SCOPED_TRACE(testing::Message() << "point " << world.x << "," << world.y << "," << world.z);
            // The distance kept in z is what makes the projection reversible.
            ExpectNear(cam->ViewportToWorld(cam->WorldToViewport(world)), world);
            ExpectNear(cam->PixelToWorld(cam->WorldToPixel(world)), world);
            const Vector3 pixel = cam->WorldToPixel(world);
            ExpectNear(cam->ViewportToPixel(cam->PixelToViewport(pixel)), pixel);
            Vector3 many;
            // The batch call must agree with the single conversion, here for a batch of one.
            cam->WorldToPixelMany(&world, &many, 1);
            ExpectNear(many, pixel);
        }
    }
}

TEST_F(CameraTest, TheFrustumHoldsWhatTheCameraSeesAndNothingElse) {
    // 90 degrees on a 2:1 screen, near 1, far 10: at distance d the view
    // is 2d high and 4d wide.
    Camera* cam = MakeCamera({0, 0, -5}, {0, 90, 0});  // looking along +X
    cam->SetFieldOfView(90);
    cam->SetNearPlane(1);
    cam->SetFarPlane(10);
    struct Case {
        Vector3 world;
        float radius;
        bool seen;
    } cases[] = {
        {{0, 0, -5}, 0, false},            // the camera's own position: before the near plane
        {{1.5f, 0, -5}, 0, true},
        {{4, 3.9f, -5}, 0, true},          // just inside the top at distance 4
        {{4, 4.1f, -5}, 0, false},
        {{4, 0, -5 - 7.9f}, 0, true},      // the right edge at distance 4 is 8 away
        {{4, 0, -5 - 8.1f}, 0, false},
        {{9.9f, 0, -5}, 0, true},
        {{10.1f, 0, -5}, 0, false},
        {{10.5f, 0, -5}, 1, true},         // a sphere reaching over the far plane
        {{-3, 0, -5}, 1, false},           // behind the camera
    };
    // Fixes the near plane at index 4 of the returned planes; a camera at x = 0 looking along +X
    // with near 1 has it at x = 1.
    EXPECT_NEAR(cam->FrustumPlanes()[4].SignedDistance({1, 0, -5}), 0, 1e-5) << "the near plane";
    for (const Case& c : cases)
        EXPECT_EQ(cam->SeesSphere(c.world, c.radius), c.seen) << c.world.x << "," << c.world.y << "," << c.world.z;
    cam->SetProjection(Projection::Orthographic);
    // The view is now 4 high and 8 wide at any distance, so 3.9 to the side is inside and 2.1
    // upward is not.
    cam->SetOrthoHalfHeight(2);
    EXPECT_TRUE(cam->Sees({5, 1.9f, -5 + 3.9f}));
    EXPECT_FALSE(cam->Sees({5, 2.1f, -5}));
}

TEST_F(CameraTest, TheMainCameraIsTheEnabledCameraOfTheFirstTaggedObject) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* plain = MakeCamera({}, {}, "Plain");
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* first = MakeCamera({}, {}, "First");
    Camera* second = MakeCamera({}, {}, "Second");
    first->gameObject()->SetTag("MainCamera");
    second->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    second->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    // Tag lookup ignores whether the camera is enabled, so it still finds the first object. It
    // skips inactive objects, so the second no longer counts.
    EXPECT_EQ(GameObject::FindByTag("MainCamera"), first->gameObject());
    EXPECT_EQ(GameObject::FindAllByTag("MainCamera").size(), 1u);
    EXPECT_EQ(GameObject::FindByTag(""), nullptr) << "untagged objects are not found by the empty tag";
    EXPECT_EQ(Camera::All(), std::vector<Camera*>{plain});
}

TEST_F(CameraTest, EveryEnabledCameraDrawsEachFrameInDrawingOrderAndTheRecordSaysWhereInto) {
    Camera* back = MakeCamera({}, {}, "Back");
    Camera* front = MakeCamera({}, {}, "Front");
    Camera* off = MakeCamera({}, {}, "Off");
    // The lower order draws first, so Front comes before Back although it was created later.
    front->SetDrawOrder(-1);
    off->SetEnabled(false);
    auto shot = std::make_shared<RenderTarget>(32, 32, 16, TargetFormat::Rgba8, "Shot");
    back->SetTarget(shot);
    back->SetCullMask(1 << 5);
    driver.RunDeterministic(2, 0.1f);
    // This refers to the live list, so after ClearRenders below the same name shows just the new
    // pass.
    const auto& renders = Camera::Renders();
    // Two enabled cameras over two frames make four records, and a frame's pair starts at index 2
    // * frame.
    ASSERT_EQ(renders.size(), 4u);
    for (std::size_t frame = 0; frame < 2; ++frame) {
        const RenderRecord& first = renders[2 * frame];
        const RenderRecord& second = renders[2 * frame + 1];
        EXPECT_EQ(first.cameraName, "Front");
        EXPECT_EQ(first.target, 0) << "the screen";
        EXPECT_EQ(second.cameraName, "Back");
        EXPECT_EQ(second.targetName, "Shot");
        EXPECT_EQ(second.cullMask, 1 << 5);
        EXPECT_EQ(first.frame, second.frame);
    }
    EXPECT_EQ(renders[3].frame, renders[1].frame + 1);
    EXPECT_TRUE(shot->isAllocated());
    Camera::ClearRenders();
    off->Render();
    ASSERT_EQ(renders.size(), 1u) << "a pass on request draws a disabled camera too";
    EXPECT_EQ(renders[0].cameraName, "Off");
    EXPECT_EQ(renders[0].frame, Time::frameCount());
}

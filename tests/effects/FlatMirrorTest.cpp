// The planar mirror: its matrices against hand-computed ones, and what it
// asks the renderer to do frame by frame.
#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "effects/FlatMirror.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Renderer.h"

namespace {

using citadel::effects::FlatMirror;
using citadel::engine::Camera;
using citadel::engine::GameObject;
using citadel::engine::Material;
using citadel::engine::Matrix4x4;
using citadel::engine::Vector3;
using citadel::engine::Vector4;

// Compares cell by cell with an absolute tolerance of 1e-4, since products of several float
// matrices do not match bit for bit. The checks do not stop at the first mismatch, and the
// streamed "r,c" names the cell that is off.
void ExpectMatrixNear(const Matrix4x4& actual, const Matrix4x4& expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.Get(r, c), expected.Get(r, c), 1e-4f) << r << "," << c;
}

// Lets expected matrices be written the way they are read on paper. Value i goes to row i / 4,
// column i % 4, so the eighth value (i = 7) lands in row 1, column 3, the y translation. Pass
// exactly 16 values: fewer leave cells at their defaults, and a seventeenth would address row 4.
Matrix4x4 Rows(std::initializer_list<float> v) {
    Matrix4x4 m;
    int i = 0;
    for (float x : v) {
        m.Set(i / 4, i % 4, x);
        ++i;
    }
    return m;
}

// The offset lifts the mirror plane from 2 to 2.07, so the second row maps y to 4.14 - y: y = 3
// goes to 1.14, and y = 2.07 stays where it is.
TEST(FlatMirrorMath, AHorizontalPlaneTwoUnitsUpReflectsYAboutIt) {
    // n = (0, 1, 0), p = (0, 2, 0), offset 0.07: d = -2.07, translation -2 d n.
    ExpectMatrixNear(FlatMirror::CalculateReflectionMatrix({0, 1, 0, -2.07f}),
                     Rows({1, 0, 0, 0, 0, -1, 0, 4.14f, 0, 0, 1, 0, 0, 0, 0, 1}));
}

// With s * s = 0.5 the x and y diagonal entries are 1 - 2 * 0.5 = 0 and the entries between them
// are -1, so x and y trade places and change sign. The origin goes to (1.414, 1.414, 0), which is
// 2 away, twice the plane's distance of 1.
TEST(FlatMirrorMath, AnInclinedPlaneReflectsAsIMinusTwoNNTransposed) {
    const float s = 0.70710678f;  // n = (s, s, 0), d = -1
    ExpectMatrixNear(FlatMirror::CalculateReflectionMatrix({s, s, 0, -1}),
                     Rows({0, -1, 0, 2 * s, -1, 0, 0, 2 * s, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(FlatMirrorMath, TheObliqueNearPlaneReplacesTheThirdRow) {
    // M: 90 degrees, aspect 1, near 1, far 100. The plane z = -2 facing away
    // from the camera: c = (0, 0, -1, -2); v = M^-1 (0, 0, 1, 1) = (0, 0, -1,
    // 0.01); dot(c, v) = 0.98; row 3 = 2 c / 0.98 - (0, 0, -1, 0).
    const Matrix4x4 m = Matrix4x4::Perspective(90, 1, 1, 100);
    const auto oblique = FlatMirror::CalculateObliqueMatrix(m, {0, 0, -1, -2});
    // Stops the test here on an empty result, because the optional is dereferenced below.
    ASSERT_TRUE(oblique.has_value());
    // Starts from the plain projection so that the comparison also proves rows 1, 2 and 4
    // unchanged: the oblique plane may alter depth, but not where a point falls on screen.
    Matrix4x4 expected = m;
    expected.m20 = 0;
    expected.m21 = 0;
    // Subtracting the fourth row (0, 0, -1, 0) is what adds 1 here: -2.0408 + 1 = -1.0408, with
    // -4.0816 beside it. At z = -2 that makes clip z 2.0816 - 4.0816 = -2 over w = 2, the -1
    // checked below. The zeros in m20 and m21 make the point's x and y irrelevant.
    expected.m22 = -2.0f / 0.98f + 1.0f;
    expected.m23 = -4.0f / 0.98f;
    ExpectMatrixNear(*oblique, expected);
    // A point on the plane lands on the near plane of clip space.
    EXPECT_NEAR(oblique->MultiplyPoint({0.3f, -0.2f, -2}).z, -1.0f, 1e-4f);
}

// For c = 0 the product dot(c, v) is 0 and the scale 2 / dot(c, v) has no value, so the result is
// an empty optional that callers must test before use.
TEST(FlatMirrorMath, AZeroClipPlaneIsRefused) {
    EXPECT_FALSE(FlatMirror::CalculateObliqueMatrix(Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000), {}).has_value());
    // A normal that vanishes in camera space gives that zero plane.
    EXPECT_EQ(FlatMirror::CameraSpacePlane(Matrix4x4::zero(), {1, 2, 3}, {0, 1, 0}, 0.07f), Vector4());
}

class FlatMirrorTest : public citadel::testing::EffectsTest {
protected:
    void SetUp() override {
        // Declares _ReflectionTex for this shader, which decides whether a material is handed the
        // reflection. No such entry is made for "Standard", so plainMaterial is the
        // counterexample.
        citadel::engine::ShaderCatalog::Describe("Fx/Water", 2000, true, {"_ReflectionTex"});
        GameObject* eye = GameObject::Create("Eye");
        eye->SetTag("MainCamera");
        eye->transform()->SetPosition({0, 3, -10});
        // Pitch and yaw fill the rotation part of the view matrix, so a product taken in the wrong
        // order gives a different result.
        eye->transform()->SetEulerAngles({15, 10, 0});
        viewer = eye->AddComponent<Camera>();
        GameObject* water = GameObject::Create("Water");
        water->transform()->SetPosition({0, 0.5f, 0});
        // A scale other than 1 is needed to see that _ProjMatrix cancels the object's size; at
        // scale 1 the cancelling factor would be the identity.
        water->transform()->SetLocalScale({2, 2, 2});
        auto* renderer = water->AddComponent<citadel::engine::MeshRenderer>();
        waterMaterial = std::make_shared<Material>("Fx/Water", "Water");
        plainMaterial = std::make_shared<Material>("Standard", "Rim");
        renderer->SetSharedMaterials({waterMaterial, plainMaterial});
        mirror = water->AddComponent<FlatMirror>();
        mirror->mirrorCamera = citadel::engine::Handle<Camera>(viewer);
        // A known starting count, compared after the frames to show that the pass puts back
        // whatever it changed.
        citadel::engine::Graphics::SetPixelLightCount(3);
    }
    // Finds the pass by the start of the camera's name (rfind at position 0 is a prefix test),
    // since the mirror makes its reflection cameras itself. It returns the first match, or null
    // when no reflection was recorded; look it up again after running more frames.
    const citadel::engine::RenderRecord* ReflectionPass() const {
        for (const auto& r : Camera::Renders())
            if (r.cameraName.rfind("Mirror Refl Camera id", 0) == 0) return &r;
        return nullptr;
    }

    Camera* viewer = nullptr;
    FlatMirror* mirror = nullptr;
    std::shared_ptr<Material> waterMaterial, plainMaterial;
};

TEST_F(FlatMirrorTest, TheReflectionPassSeesTheMirroredViewThroughTheObliqueProjectionWithoutLayer4) {
    Frames(1);
    const auto* pass = ReflectionPass();
    ASSERT_NE(pass, nullptr);
    // The water lies at y = 0.5 and the offset adds 0.07, so d = -0.57 and the mirror maps y to
    // 1.14 - y.
    const float d = -0.5f - 0.07f;
    const Matrix4x4 reflect = FlatMirror::CalculateReflectionMatrix({0, 1, 0, d});
    // The reflection stands on the right because it acts on world points first; the viewer's own
    // view is applied to the mirrored world.
    const Matrix4x4 view = viewer->ViewMatrix() * reflect;
    ExpectMatrixNear(pass->view, view);
    // The clip plane is expressed in the space of the reflected view, not the viewer's, as the
    // oblique projection is used together with that view.
    const Vector4 plane = FlatMirror::CameraSpacePlane(view, {0, 0.5f, 0}, {0, 1, 0}, 0.07f);
    ExpectMatrixNear(pass->projection, *FlatMirror::CalculateObliqueMatrix(viewer->ProjectionMatrix(), plane));
    EXPECT_EQ(pass->cullMask, ~(1 << 4));
    // A reflection turns triangle winding round, so without inverted culling the pass would show
    // back faces.
    EXPECT_TRUE(pass->invertCulling);
    EXPECT_EQ(pass->targetName, "__MirrorReflection" + std::to_string(mirror->instanceId()));
    EXPECT_EQ(mirror->m_ReflectionTexture()->width(), 256);
    EXPECT_EQ(mirror->m_ReflectionTexture()->depthBits(), 16);
    // Everything changed for the pass is back.
    EXPECT_FALSE(citadel::engine::Draw::invertCulling());
    EXPECT_EQ(citadel::engine::Graphics::pixelLightCount(), 3);
    EXPECT_FALSE(FlatMirror::s_InsideRendering());
    EXPECT_EQ(mirror->ReflectionCameraFor(*viewer)->transform()->position(), viewer->transform()->position());
}

TEST_F(FlatMirrorTest, TheMaterialsGetTheTextureWhereDeclaredAndTheProjectionMatrixEverywhere) {
    Frames(1);
    EXPECT_EQ(waterMaterial->GetTexture("_ReflectionTex"), mirror->m_ReflectionTexture());
    EXPECT_EQ(plainMaterial->GetTexture("_ReflectionTex"), nullptr);
    // Takes clip coordinates from -1..1 to 0..1, the range of texture coordinates. The 0.5 in the
    // last column is multiplied by w, so after the divide -1 becomes 0 and 1 becomes 1.
    const Matrix4x4 toUnit = Rows({0.5f, 0, 0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 0, 1});
    // Read from right to left: undo the object's scale of 2, go to world, view and clip space,
    // then to the unit range. Both materials get this matrix, whether or not they declare the
    // texture.
    const Matrix4x4 expected = toUnit * viewer->ProjectionMatrix() * viewer->ViewMatrix() *
                               mirror->transform()->localToWorldMatrix() * Matrix4x4::Scale({0.5f, 0.5f, 0.5f});
    ExpectMatrixNear(waterMaterial->GetMatrix("_ProjMatrix"), expected);
    ExpectMatrixNear(plainMaterial->GetMatrix("_ProjMatrix"), expected);
}

TEST_F(FlatMirrorTest, AResizeReplacesTheTextureAtTheNextDraw) {
    Frames(1);
    // Keeps hold of the old texture so that it can still be asked whether it was destroyed after
    // the mirror has moved on to a new one.
    const auto before = mirror->m_ReflectionTexture();
    mirror->m_TextureSize = 128;
    Frames(1);
    EXPECT_TRUE(before->IsDestroyed());
    EXPECT_NE(mirror->m_ReflectionTexture(), before);
    EXPECT_EQ(mirror->m_ReflectionTexture()->width(), 128);
    EXPECT_EQ(mirror->m_OldReflectionTextureSize(), 128);
}

TEST_F(FlatMirrorTest, TwoViewingCamerasGetAReflectionCameraEachAndBothReflectTheMirrorCamera) {
    GameObject* second = GameObject::Create("Second");
    second->transform()->SetPosition({4, 2, -8});
    Camera* other = second->AddComponent<Camera>();
    // Drops earlier records so that the count below belongs to a single frame.
    Camera::ClearRenders();
    Frames(1);
    EXPECT_EQ(mirror->reflectionCameraCount(), 2u);
    ASSERT_NE(mirror->ReflectionCameraFor(*other), nullptr);
    // Both passes are expected to use the viewer's matrix, even the one made for the other camera,
    // because mirrorCamera points at the viewer. Using the drawing camera's view would fail for
    // the second pass.
    const Matrix4x4 view = viewer->ViewMatrix() * FlatMirror::CalculateReflectionMatrix({0, 1, 0, -0.57f});
    int reflections = 0;
    for (const auto& r : Camera::Renders())
        if (r.cameraName.rfind("Mirror Refl Camera id", 0) == 0) {
            ExpectMatrixNear(r.view, view);
            ++reflections;
        }
    EXPECT_EQ(reflections, 2);
}

TEST_F(FlatMirrorTest, AFailedPassLeavesNoReflectionUnderWayAndDisablingDestroysWhatItMade) {
    mirror->m_TextureSize = 0;  // refused by the render target
    Frames(1);
    EXPECT_EQ(ReflectionPass(), nullptr);
    // The flag is static, so one left set by a failed pass would outlive this frame and reach
    // beyond this mirror. The successful pass at size 64 further down confirms the recovery.
    EXPECT_FALSE(FlatMirror::s_InsideRendering());
    EXPECT_EQ(citadel::engine::Graphics::pixelLightCount(), 3);
    mirror->m_TextureSize = 64;
    Frames(1);
    ASSERT_NE(ReflectionPass(), nullptr);
    // A handle reads as null once its camera is destroyed, where a raw pointer would dangle.
    const citadel::engine::Handle<Camera> reflection(mirror->ReflectionCameraFor(*viewer));
    const auto texture = mirror->m_ReflectionTexture();
    mirror->SetEnabled(false);
    // The mirror forgets its cameras as soon as it is disabled; the texture and the camera are
    // looked at after one more frame, which gives deferred destruction time to happen.
    EXPECT_EQ(mirror->reflectionCameraCount(), 0u);
    Frames(1);
    EXPECT_TRUE(texture->IsDestroyed());
    EXPECT_EQ(reflection.Get(), nullptr);
}

}  // namespace

// Render order, screen fades, grey pictures and projected shadows, checked
// through what they ask the renderer to do frame by frame.
#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "effects/CameraImageEffects.h"
#include "effects/EffectRenderOrder.h"
#include "effects/ScreenEffect.h"
#include "effects/SimpleShadowProjector.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Projector.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Time.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UITexture.h"

namespace {

using citadel::engine::Camera;
using citadel::engine::DrawOp;
using citadel::engine::DrawRecorder;
using citadel::engine::GameObject;
using citadel::engine::Material;
using citadel::engine::Renderer;

// Adds nothing to the fixture; it names the suite and is the base that ShadowTest builds on.
class ScreenEffectsTest : public citadel::testing::EffectsTest {};

// Alpha of every fade quad drawn in the frame just run.
std::vector<float> QuadAlphas() {
    // A fade records one vertex colour for its quad, so the length of the result is also the
    // number of quads drawn, and an empty result means no fade was on screen.
    std::vector<float> out;
    for (const auto& c : DrawRecorder::OfKind(DrawOp::VertexColor)) out.push_back(c.color.a);
    return out;
}

TEST_F(ScreenEffectsTest, AHalfSecondFadeInAndOutMiddlesAfterFourFramesAndEndsAfterEight) {
    // The completion callback is passed before the middle one. Both note the frame number, so the
    // test can check when they ran as well as that they ran.
    Run(R"(
        marks = {}
        Core.ScreenEffect.instance:Fade(function() marks.completed = Time.frameCount end,
                                        function() marks.middled = Time.frameCount end,
                                        Color(0, 0, 0, 0.8), 0.5, 0.5, 0))");
    // 0.5 s is four frames of 0.125 s, so alpha moves by 0.8 / 4 = 0.2 a frame. The peak is drawn
    // once, in frame 4, because the hold is 0, and frame 8 still draws a quad, at alpha 0.
    const std::vector<float> expected{0.2f, 0.4f, 0.6f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f};
    for (std::size_t frame = 0; frame < expected.size(); ++frame) {
        Frames(1);
        const auto alphas = QuadAlphas();
        ASSERT_EQ(alphas.size(), 1u) << "frame " << frame + 1;
        EXPECT_NEAR(alphas[0], expected[frame], 1e-6f) << "frame " << frame + 1;
        const auto passes = DrawRecorder::OfKind(DrawOp::MaterialPass);
        ASSERT_EQ(passes.size(), 1u);
        // The quad lies over the finished picture: it must not write depth, and with culling off
        // it shows whichever way its corners wind.
        EXPECT_EQ(passes[0].material->GetInt("_ZWrite"), 0);
        EXPECT_EQ(passes[0].material->GetInt("_Cull"), 0);
    }
    EXPECT_EQ(Eval<int>("marks.middled"), 4);
    EXPECT_EQ(Eval<int>("marks.completed"), 8);
    Frames(1);
    EXPECT_TRUE(QuadAlphas().empty());
    // A depth of 0 shows that the matrix pushes made while drawing were matched by pops.
    EXPECT_EQ(citadel::engine::Immediate::matrixDepth(), 0);
}

TEST_F(ScreenEffectsTest, AZeroFadeInStartsAtFullAlphaAndAHoldKeepsIt) {
    int middled = 0, completed = 0;
    Core::ScreenEffect::instance()->Fade([&] { completed = static_cast<int>(citadel::engine::Time::frameCount()); },
                                         [&] { ++middled; }, {1, 1, 1, 1}, 0, 0.25f, 0.25f);
    // With no fade in there is nothing to wait for, so the middle callback has run inside Fade,
    // before the first frame.
    EXPECT_EQ(middled, 1);
    // The hold of 0.25 s covers two frames at full alpha; the fade out of 0.25 s then takes two
    // steps of 0.5. That is four frames, the number the completion callback reports.
    const std::vector<float> expected{1.0f, 1.0f, 0.5f, 0.0f};
    for (float alpha : expected) {
        Frames(1);
        ASSERT_EQ(QuadAlphas().size(), 1u);
        EXPECT_NEAR(QuadAlphas()[0], alpha, 1e-6f);
    }
    EXPECT_EQ(completed, 4);
    EXPECT_EQ(GameObject::Find("ScreenEffect"), Core::ScreenEffect::instance()->gameObject());
}

TEST_F(ScreenEffectsTest, EffectsUnderAPanelOfSortingOrder7DrawAt8ButNotBelowAChildWidget) {
    GameObject* ui = GameObject::Create("Window");
    ui->AddComponent<citadel::uikit::UIPanel>()->SetSortingOrder(7);
    GameObject* fx = Child(ui, "Fx");
    auto* top = fx->AddComponent<citadel::engine::MeshRenderer>();
    // Sits two levels below Fx, beneath an object without a renderer, to show that the search goes
    // through the whole subtree and not just direct children.
    auto* deep = Child(Child(fx, "Holder"), "Deep")->AddComponent<citadel::engine::MeshRenderer>();
    GameObject* icon = Child(fx, "Icon");
    // The widget ends the descent: Glint, below it, keeps its order of 0 instead of getting the
    // panel's 7 + 1.
    icon->AddComponent<citadel::uikit::UITexture>();
    auto* underWidget = Child(icon, "Glint")->AddComponent<citadel::engine::MeshRenderer>();
    ui->AddComponent<citadel::effects::EffectRenderOrder>()->effects.emplace_back(fx);
    Frames(1);
    EXPECT_EQ(top->sortingOrder(), 8);
    EXPECT_EQ(deep->sortingOrder(), 8);
    EXPECT_EQ(underWidget->sortingOrder(), 0);
}

TEST_F(ScreenEffectsTest, GreyAmountsAreKeptWithin0And1AndNoMaterialPassesThePictureThrough) {
    GameObject* eye = GameObject::Create("Eye");
    eye->AddComponent<Camera>();
    auto* gray = eye->AddComponent<citadel::effects::SceneGray>();
    Frames(1);
    auto blits = DrawRecorder::OfKind(DrawOp::Blit);
    ASSERT_EQ(blits.size(), 1u);
    // With no material the picture is still copied, because a skipped blit would leave the
    // camera's output without an image.
    EXPECT_EQ(blits[0].material, nullptr);
    gray->material = std::make_shared<Material>("Fx/Gray");
    for (const auto& [set, seen] : {std::pair{3.0f, 1.0f}, {0.25f, 0.25f}, {-2.0f, 0.0f}}) {
        gray->grayScaleAmount = set;
        Frames(1);
        blits = DrawRecorder::OfKind(DrawOp::Blit);
        ASSERT_EQ(blits.size(), 1u);
        EXPECT_EQ(blits[0].material->GetFloat("_grayScale"), seen);
        // The clamped value is written back to the field as well as sent to the shader, so 3 reads
        // as 1 afterwards and -2 as 0.
        EXPECT_EQ(gray->grayScaleAmount, seen);
    }
}

class ShadowTest : public ScreenEffectsTest {
protected:
    void SetUp() override {
        hero = GameObject::Create("Hero");
        GameObject* go = GameObject::Create("Shadow");
        shadowMaterial = std::make_shared<Material>("Fx/Shadow");
        // The projector goes on before the shadow component, which works with the projector on its
        // own object.
        go->AddComponent<citadel::engine::Projector>()->SetMaterial(shadowMaterial);
        shadow = go->AddComponent<citadel::effects::SimpleShadowProjector>();
        shadow->trfTarget = citadel::engine::Handle<citadel::engine::Transform>(hero->transform());
    }
    // Frames (of the next `n`) in which the shadow camera drew.
    std::vector<int> ShadowFrames(int n, bool moving) {
        std::vector<int> drawn;
        for (int i = 1; i <= n; ++i) {
            // Moves the target before the frame runs, so that same frame already has the new
            // position to react to.
            if (moving) hero->transform()->Translate({0.1f, 0, 0});
            // Render records pile up over the frames, so a draw shows as a rise in the count, not
            // as a count above zero.
            const auto before = CountPasses();
            Frames(1);
            if (CountPasses() > before) drawn.push_back(i);
        }
        return drawn;
    }
    // Sums a comparison that is 0 or 1 for each record, matching by instance id so that other
    // cameras' passes are left out.
    long CountPasses() const {
        long n = 0;
        for (const auto& r : Camera::Renders()) n += r.camera == shadow->_pjCamera()->instanceId();
        return n;
    }
    GameObject* hero = nullptr;
    citadel::effects::SimpleShadowProjector* shadow = nullptr;
    std::shared_ptr<Material> shadowMaterial;
};

// The second call carries on from the first. Its three frames are the 10th to 12th overall, and
// the resting rhythm 1, 4, 7, 10 would draw just the first of them, so the draws in the other two
// come from the movement.
TEST_F(ShadowTest, ARestingTargetIsRedrawnEveryThirdFrameAndAMovingOneEveryFrame) {
    EXPECT_EQ(ShadowFrames(9, false), (std::vector<int>{1, 4, 7}));
    EXPECT_EQ(ShadowFrames(3, true), (std::vector<int>{1, 2, 3}));
}

TEST_F(ShadowTest, TheCameraDrawsASmallTextureTheProjectorThrows) {
    Frames(1);
    const auto& rt = shadow->GetShadowRT();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->width(), 900);
    EXPECT_EQ(rt->height(), 500);
    EXPECT_EQ(rt->depthBits(), 0);
    // Four bits per channel make 2 bytes a pixel, so 900 x 500 takes 900,000 bytes, half of what
    // 8-bit channels would need. With no depth buffer, nothing is added to that.
    EXPECT_EQ(rt->format(), citadel::engine::TargetFormat::Argb4444);
    EXPECT_EQ(shadowMaterial->GetTexture("_ShadowTex"), rt);
    Camera* camera = shadow->_pjCamera();
    // A disabled camera is left out of the engine's regular drawing, so the component decides when
    // it renders; the skipped frames of a resting target depend on this.
    EXPECT_FALSE(camera->enabled());
    EXPECT_EQ(camera->projection(), citadel::engine::Projection::Orthographic);
    EXPECT_FLOAT_EQ(camera->orthoHalfHeight(), 4.6f);
    // The hero rests at the origin, so this position is the shadow's bare offset from its target.
    EXPECT_EQ(shadow->transform()->position(), citadel::engine::Vector3(0, 0, -1));
    // Projector and camera must keep the same half height: the texture covers the area the camera
    // saw, and throwing it over a different area would stretch or shrink the shadow.
    shadow->SetOrthographicSize(3);
    EXPECT_FLOAT_EQ(shadow->_projector()->orthoHalfHeight(), 3);
    EXPECT_FLOAT_EQ(camera->orthoHalfHeight(), 3);
}

}  // namespace

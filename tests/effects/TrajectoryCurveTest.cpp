// The weapon trajectory curve, the bobbing animation, bloom and the fill
// level.
#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "effects/CameraImageEffects.h"
#include "effects/SmallAnimations.h"
#include "effects/TrajectoryCurve.h"
#include "platform/engine/Camera.h"
#include "platform/engine/LineRenderer.h"
#include "platform/engine/PixelTexture.h"
#include "platform/engine/Random.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIDrawCall.h"
#include "platform/ui/UITexture.h"

namespace {

using citadel::effects::ui_wuqidandao_001;
using citadel::engine::DrawOp;
using citadel::engine::DrawRecorder;
using citadel::engine::GameObject;
using citadel::engine::Vector3;

// Each component may differ by 1e-5. A failure is reported at the lines in here, so a caller that
// loops over cases needs its own trace to tell which one failed.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// The control point is the ends' midpoint plus curvature times a push. With d the direction from
// start to end, the push is (-|d.y|, |d.x|, 0), so swapping the ends leaves it unchanged, and ends
// that differ in z only get none.
TEST(TrajectoryCurve, TheControlPointFollowsTheContentFormula) {
    struct Case {
        const char* what;
        Vector3 start, end;
        float curvature;
        Vector3 control;
    };
    // The rising pair has midpoint (1.5, 2) and direction (0.6, 0.8). Curvature 5 times the push
    // (-0.8, 0.6) adds (-4, 3), which is how the expected value is written out.
    const Case cases[] = {
        {"ends differ in x", {0, 0, 0}, {4, 0, 0}, 2, {2, 2, 0}},
        {"leftward ends push up too", {4, 0, 0}, {0, 0, 0}, 2, {2, 2, 0}},
        {"ends differ in z only: no push", {0, 1, 0}, {0, 1, 4}, 2, {0, 1, 2}},
        // Rising (0.6, 0.8): push (-0.8, 0.6), perpendicular to the line.
        {"rising pair", {0, 0, 0}, {3, 4, 0}, 5, {1.5f - 4, 2 + 3, 0}},
        // Descending (0.6, -0.8): the same push (-0.8, 0.6), not the
        // perpendicular (0.8, 0.6): the formula takes |d.y|.
        {"descending pair", {0, 4, 0}, {3, 0, 0}, 5, {1.5f - 4, 2 + 3, 0}},
        {"coinciding ends", {1, 2, 3}, {1, 2, 3}, 5, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNear(ui_wuqidandao_001::CalculateControlPoint(c.start, c.end, c.curvature), c.control);
    }
}

TEST(TrajectoryCurve, ThePointsLieOnTheCurve) {
    std::vector<Vector3> points;
    // The middle of the curve lies curvature / 2 above the ends' midpoint.
    ui_wuqidandao_001::CurvePoints({0, 0, 0}, {4, 0, 0}, 2, 3, points);
    ASSERT_EQ(points.size(), 3u);
    // The control point is (2, 2). At t = 0.5 a quadratic curve weighs start, control and end by
    // 1/4, 1/2 and 1/4, giving x = 0 + 1 + 1 = 2 and y = 0 + 1 + 0 = 1.
    ExpectNear(points[1], {2, 1, 0});
    // Curvature 0: straight and evenly spaced.
    ui_wuqidandao_001::CurvePoints({0, 0, 0}, {3, 6, 3}, 0, 4, points);
    // With no curvature the control point is the midpoint itself, so the curve is linear in t.
    // Four points make three steps, each a third of (3, 6, 3).
    for (int i = 0; i < 4; ++i) ExpectNear(points[static_cast<std::size_t>(i)], Vector3(1, 2, 1) * float(i));
    // Coinciding ends: every point there.
    ui_wuqidandao_001::CurvePoints({1, 2, 3}, {1, 2, 3}, 5, 5, points);
    for (const Vector3& p : points) ExpectNear(p, {1, 2, 3});
    // One point: the start, with nothing divided by zero.
    ui_wuqidandao_001::CurvePoints({1, 2, 3}, {7, 8, 9}, 5, 1, points);
    // The same vector has held 3, 4 and 5 points by now, so a size of 1 also shows that a call
    // replaces the old contents instead of appending.
    ASSERT_EQ(points.size(), 1u);
    ExpectNear(points[0], {1, 2, 3});
}

// Puts a curve and the line it draws on one object, with ends at the origin and (4, 0, 0). Tests
// change the ends or settings, run frames and read the result back from the line.
class TrajectoryTest : public citadel::testing::EffectsTest {
protected:
    void SetUp() override {
        GameObject* go = GameObject::Create("Shot");
        line = go->AddComponent<citadel::engine::LineRenderer>();
        from = GameObject::Create("From")->transform();
        to = GameObject::Create("To")->transform();
        to->SetPosition({4, 0, 0});
        curve = go->AddComponent<ui_wuqidandao_001>();
        curve->startPoint = citadel::engine::Handle<citadel::engine::Transform>(from);
        curve->endPoint = citadel::engine::Handle<citadel::engine::Transform>(to);
        curve->curvature = 2;
        // Five points fall at t = 0, 0.25, 0.5, 0.75 and 1, so index 2 is the middle of the curve,
        // where the expected height is easy to work out: half the curvature above the midpoint.
        curve->resolution = 5;
    }
    citadel::engine::LineRenderer* line = nullptr;
    citadel::engine::Transform* from = nullptr;
    citadel::engine::Transform* to = nullptr;
    ui_wuqidandao_001* curve = nullptr;
};

TEST_F(TrajectoryTest, TheLineIsRedrawnWhenAnEndMovesOrTheCurvatureChangesOnly) {
    Frames(1);
    ASSERT_EQ(line->positionCount(), 5);
    ExpectNear(line->GetPosition(2), {2, 1, 0});
    line->SetPosition(2, {9, 9, 9});  // a mark a redraw would overwrite
    // This move, and the curvature change of about 0.000001 after it, are too small to count as
    // changes. The mark at index 2 survives both frames.
    to->SetPosition({4, 0, 0.000005f});
    Frames(1);
    ExpectNear(line->GetPosition(2), {9, 9, 9});
    curve->curvature = 2.000001f;
    Frames(1);
    ExpectNear(line->GetPosition(2), {9, 9, 9});
    curve->curvature = 4;
    Frames(1);
    // Curvature 4 lifts the middle by 2. The z is half of the end's 0.000005, since the redraw
    // uses the end's current position, including the small move that did not cause a redraw
    // itself.
    ExpectNear(line->GetPosition(2), {2, 2, 0.0000025f});
    to->SetPosition({8, 0, 0});
    Frames(1);
    ExpectNear(line->GetPosition(2), {4, 2, 0});
    // The explicit ends are drawn at once, with no frame in between. Both lie at y = 2 and half
    // the curvature adds 2, hence 4.
    curve->UpdatePoints({0, 2, 0}, {8, 2, 0});
    ExpectNear(line->GetPosition(2), {4, 4, 0});
}

TEST_F(TrajectoryTest, AResolutionOfOneDrawsOnePointAtTheStart) {
    curve->resolution = 1;
    // Moving the start off the origin keeps the expected point distinct from a zeroed one.
    from->SetPosition({1, 1, 1});
    Frames(1);
    ASSERT_EQ(line->positionCount(), 1);
    ExpectNear(line->GetPosition(0), {1, 1, 1});
}

TEST_F(TrajectoryTest, ABobbingObjectTurnsAtTheFirstFrameThatReachesALimit) {
    // A fixed seed makes the run repeatable.
    citadel::engine::Random::InitState(7);
    GameObject* go = GameObject::Create("Bob");
    go->transform()->SetLocalPosition({1, 3, 2});
    auto* bob = go->AddComponent<citadel::effects::AniTranPosY>();
    bob->RandValue = 0;
    Frames(1);
    // With RandValue at 0 the limits lie exactly 0.5 above and below the starting local y of 3.
    EXPECT_FLOAT_EQ(bob->zuiDaPosY, 3.5f);
    EXPECT_FLOAT_EQ(bob->zuiXiaoPosY, 2.5f);
    // Both start outside the range of motion, on the wrong side, so the first sample replaces
    // them.
    float low = 10, high = -10;
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        const Vector3 p = go->transform()->localPosition();
        low = std::min(low, p.y);
        high = std::max(high, p.y);
        EXPECT_EQ(p.x, 1.0f);
        EXPECT_EQ(p.z, 2.0f);
    }
    // The extremes must equal the limits, not merely stay inside them: 40 frames have to reach
    // both, and no frame may overshoot before the turn.
    EXPECT_FLOAT_EQ(low, 2.5f);
    EXPECT_FLOAT_EQ(high, 3.5f);
}

TEST_F(TrajectoryTest, BloomBlursAHdImageAtHalfSizeThroughItsThreePasses) {
    citadel::engine::ShaderCatalog::Describe("Fx/Bloom", 3000);
    GameObject* eye = GameObject::Create("Eye");
    auto* camera = eye->AddComponent<citadel::engine::Camera>();
    // A target of known size gives the camera a definite image to halve, and an id to compare with
    // the last blit's destination.
    camera->SetTarget(std::make_shared<citadel::engine::RenderTarget>(1280, 720, 24));
    auto* bloom = eye->AddComponent<citadel::effects::BloomEffect>();
    bloom->shader = "Fx/Bloom";
    bloom->samplerScale = 1.5f;
    Frames(1);
    const auto blits = DrawRecorder::OfKind(DrawOp::Blit);
    // Stops the test here on a wrong count, because the checks below index the blits directly.
    ASSERT_EQ(blits.size(), 5u);
    EXPECT_EQ(blits[0].source.width, 1280);
    EXPECT_EQ(blits[0].destination.width, 640);
    EXPECT_EQ(blits[0].destination.height, 360);
    // The first blit is a plain copy that only shrinks the image, so it has no material and its
    // pass is not checked.
    EXPECT_EQ(blits[0].material, nullptr);
    // Entry i belongs to blit i + 1: threshold, blur, blur again, then the combination with the
    // original image.
    const int passes[] = {0, 1, 1, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(blits[static_cast<std::size_t>(i) + 1].pass, passes[i]);
    EXPECT_EQ(blits[1].material->GetVector("_colorThreshold"), citadel::engine::Vector4(0.5f, 0.5f, 0.5f, 1));
    // The blur pass runs twice, first offset along y and then along x, each time by samplerScale.
    EXPECT_EQ(blits[2].material->GetVector("_offsets"), citadel::engine::Vector4(0, 1.5f, 0, 0));
    EXPECT_EQ(blits[3].material->GetVector("_offsets"), citadel::engine::Vector4(1.5f, 0, 0, 0));
    EXPECT_EQ(blits[4].destination.id, camera->target()->instanceId());
    // The final pass must read what the second blur wrote, so the texture name is matched with
    // that blit's destination.
    EXPECT_EQ(blits[4].material->GetTextureName("_BlurTex"), blits[3].destination.name);
    EXPECT_EQ(blits[4].material->GetFloat("_bloomFactor"), 0.5f);
    // Every temporary target taken for the effect has to be back in the pool once the frame ends.
    EXPECT_EQ(citadel::engine::RenderTargetPool::lentCount(), 0u);
}

TEST_F(TrajectoryTest, TheFillLevelGoesIntoTheMaterialEachTimeTheWidgetsDrawCallRenders) {
    GameObject* panel = GameObject::Create("Panel");
    panel->AddComponent<citadel::uikit::UIPanel>();
    GameObject* go = Child(panel, "Bottle");
    auto* tex = go->AddComponent<citadel::uikit::UITexture>();
    tex->SetMaterial(std::make_shared<citadel::engine::Material>("Fx/Bottle", "Bottle"));
    tex->SetMainTexture(std::make_shared<citadel::engine::PixelTexture>(4, 4));
    auto* bottle = go->AddComponent<citadel::effects::BottleSet>();
    Frames(2);
    auto call = tex->drawCall();
    ASSERT_NE(call, nullptr);
    bottle->progress = 0.25f;
    // No frame runs after progress is set, so only the render itself can carry the new value into
    // the material. The second value shows that this is repeated and not done once.
    call->Render();
    EXPECT_FLOAT_EQ(call->material()->GetFloat("_GrowUp"), 0.25f);
    bottle->progress = 0.8f;
    call->Render();
    EXPECT_FLOAT_EQ(call->material()->GetFloat("_GrowUp"), 0.8f);
}

TEST_F(TrajectoryTest, ScriptsReachTheFillLevelAndTheGhostRecord) {
    Run(R"(
        local go = GameObject("Bottle")
        bottle = go:AddComponent("BottleSet")
        bottle.progress = 0.75
        function Age(ghost) ghost.Age = ghost.Age + 2 return ghost.Alpha end)");
    EXPECT_FLOAT_EQ(Eval<float>("bottle.progress"), 0.75f);
    auto ghost = std::make_shared<citadel::effects::AboutVFXGhostItem>(
        nullptr, citadel::engine::Matrix4x4::identity(), nullptr);
    // The script returns the new ghost's Alpha, 1, and adds 2 to its Age. The C++ side then sees
    // the 2, so the script worked on the shared object and not on a copy.
    EXPECT_FLOAT_EQ(state.GetFunction("Age", false).Call<float>(ghost), 1.0f);
    EXPECT_FLOAT_EQ(ghost->Age, 2.0f);
}

}  // namespace

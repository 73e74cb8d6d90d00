/*
 * Checks clip sampling, key lookup and the Animator that plays clips through states. The clip
 * tests sample at given times directly; the animator tests build a small character and move time
 * on either by running engine frames or by calling Advance. A state picks a clip, the clip's
 * tracks name their bone, and the resulting pose is written to the bone's transform between Update
 * and LateUpdate. Many expected positions follow from one shared walk clip, so its keys and the
 * numbers below must change together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"
#include "platform/engine/Animator.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Task.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;
using citadel::testing::ExpectNear;

namespace {

// Position keys (0: 0,0,0) (1: 10,0,0) (3: 10,20,0); rotation keys
// (0: none) (2: 90 degrees about +Y).
AnimationClipPtr MakeClip(KeyBlend blend, bool loop) {
    auto clip = std::make_shared<AnimationClip>("walk");
    BoneTrack track;
    track.bone = "Bone";
    track.position = {{0, 1, 3}, {{0, 0, 0}, {10, 0, 0}, {10, 20, 0}}, blend};
    // The clip's length comes from its latest key, at 3 s in the position track; the rotation
    // holds its last key after 2 s.
    track.rotation = {{0, 2}, {Quaternion::identity(), Quaternion::AngleAxis(90, Vector3::up())}, blend};
    clip->AddTrack(std::move(track));
    clip->SetLoop(loop);
    return clip;
}

}  // namespace

TEST(AnimationClipTest, SamplesKeysOnATableOfTimes) {
    // Worked rows: at 0.5 s the position is halfway between its first two keys, x = 5, and the yaw
    // a quarter of the way to 90 degrees, 22.5. With Step, 2.5 s takes the last keys passed:
    // position from 1 s, rotation from 2 s.
    struct Case {
        KeyBlend blend;
        bool loop;
        float t;
        Vector3 position;
        float yawDegrees;
    } cases[] = {
        {KeyBlend::Linear, false, 0.0f, {0, 0, 0}, 0},
        {KeyBlend::Linear, false, 0.5f, {5, 0, 0}, 22.5f},
        {KeyBlend::Linear, false, 1.0f, {10, 0, 0}, 45},
        {KeyBlend::Linear, false, 2.0f, {10, 10, 0}, 90},
        {KeyBlend::Linear, false, 3.0f, {10, 20, 0}, 90},
        {KeyBlend::Linear, false, 7.0f, {10, 20, 0}, 90},   // clamped at the end
        {KeyBlend::Linear, false, -1.0f, {0, 0, 0}, 0},     // clamped at the start
        {KeyBlend::Linear, true, 4.0f, {10, 0, 0}, 45},     // wraps to 1
        {KeyBlend::Linear, true, 3.5f, {5, 0, 0}, 22.5f},   // wraps to 0.5
        {KeyBlend::Linear, true, -1.0f, {10, 10, 0}, 90},   // wraps to 2
        {KeyBlend::Step, false, 0.99f, {0, 0, 0}, 0},
        {KeyBlend::Step, false, 1.0f, {10, 0, 0}, 0},
        {KeyBlend::Step, false, 2.5f, {10, 0, 0}, 90},
        {KeyBlend::Step, true, 6.5f, {0, 0, 0}, 0},         // wraps to 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "t=" << c.t << " loop=" << c.loop << " step=" << (c.blend == KeyBlend::Step));
        const AnimationClipPtr clip = MakeClip(c.blend, c.loop);
        EXPECT_FLOAT_EQ(clip->length(), 3.0f);
        BonePose pose;
        TrackCursors cursors;
        clip->SampleTrack(0, clip->WrapTime(c.t), pose, cursors);
        ExpectNear(pose.position, c.position);
        EXPECT_NEAR(Quaternion::Angle(pose.rotation, Quaternion::identity()), c.yawDegrees, 1e-3f);
        // Angle gives only the size of the turn, so this comparison also checks its axis and
        // direction.
        EXPECT_TRUE(pose.rotation == Quaternion::AngleAxis(c.yawDegrees, Vector3::up()));
        EXPECT_EQ(pose.scale, Vector3::one());  // no scale track: left as it was
    }
}

TEST(AnimationClipTest, AStaleCursorNeverChangesTheAnswer) {
    const std::vector<float> times = {0, 1, 2, 4, 8, 9};
    for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 3.9f, 4.0f, 8.5f, 9.0f, 20.0f}) {
        std::size_t fresh = 0;
        const std::size_t want = FindKey(times, t, fresh);
        // The cursor is only a starting hint: 3 and 5 may be wrong for t, 99 lies past the six
        // keys, and SIZE_MAX would wrap to 0 if one were added.
        for (std::size_t cursor : {std::size_t{0}, std::size_t{3}, std::size_t{5}, std::size_t{99}, SIZE_MAX}) {
            std::size_t c = cursor;
            EXPECT_EQ(FindKey(times, t, c), want) << "t=" << t << " cursor=" << cursor;
        }
    }
}

namespace {

// A character "Hero" with one animated child "Bone"; states "walk" (the
// looping clip above), "jump" (1 s, plays once, then walk by its exit
// time) and "idle" (an empty slot).
class AnimatorTest : public EngineTest {
protected:
    AnimatorTest() {
        hero = GameObject::Create("Hero");
        bone = GameObject::Create("Bone")->transform();
        bone->SetParent(hero->transform(), false);
        auto jumpClip = std::make_shared<AnimationClip>("jump");
        BoneTrack up;
        up.bone = "Bone";
        up.position = {{0, 1}, {{0, 0, 0}, {0, 4, 0}}, KeyBlend::Linear};
        jumpClip->AddTrack(std::move(up));
        controller = std::make_shared<AnimationController>("hero");
        controller->AddState("walk", MakeClip(KeyBlend::Linear, true));
        controller->AddState("jump", jumpClip).transitions.push_back({"walk", 1.0f, 0.0f});
        // Given a name in place of a clip, the state can be played but has no clip until an
        // override layer installs one.
        controller->AddState("idle", std::string("idle"));
        animator = hero->AddComponent<Animator>();
        animator->SetController(controller);
    }

    void Frames(int n, float seconds = 0.25f) {
        for (int i = 0; i < n; ++i) driver.RunFrame(seconds);
    }

    GameObject* hero;
    Transform* bone;
    AnimationControllerPtr controller;
    Animator* animator;
};

}  // namespace

TEST_F(AnimatorTest, NormalisedTimeAndPoseAdvanceWithFramesAndSpeed) {
    EXPECT_EQ(animator->CurrentState()->name, "walk");
    Frames(2);
    EXPECT_NEAR(animator->CurrentState()->normalizedTime, 0.5f / 3.0f, 1e-6f);
    ExpectNear(bone->localPosition(), {5, 0, 0});

    animator->SetSpeed(0);
    Frames(2);
    ExpectNear(bone->localPosition(), {5, 0, 0});
    animator->SetSpeed(-1);  // refused
    EXPECT_EQ(animator->speed(), 0.0f);

    animator->SetSpeed(2);
    Frames(6);  // 3 more seconds of clip: wraps back to 0.5
    // Normalised time keeps counting past 1 on a looping clip: 0.5 s plus 6 frames of 0.25 s at
    // speed 2 gives 3.5 s, while the pose uses the wrapped 0.5 s.
    EXPECT_NEAR(animator->CurrentState()->normalizedTime, 3.5f / 3.0f, 1e-5f);
    ExpectNear(bone->localPosition(), {5, 0, 0});
    EXPECT_TRUE(animator->CurrentState()->loop);
}

TEST_F(AnimatorTest, PosesAreWrittenAfterUpdateAndBeforeLateUpdate) {
    struct Watcher : Component {
        Transform* watched = nullptr;
        // The start value -1 cannot come from the clip, whose x runs from 0 to 10, so a callback
        // that never ran would fail the checks.
        float inUpdate = -1, inLateUpdate = -1;
        void Update() override { inUpdate = watched->localPosition().x; }
        void LateUpdate() override { inLateUpdate = watched->localPosition().x; }
    };
    auto* watcher = GameObject::Create("Watcher")->AddComponent<Watcher>();
    watcher->watched = bone;
    Frames(1, 0.5f);
    EXPECT_FLOAT_EQ(watcher->inUpdate, 0.0f);
    EXPECT_FLOAT_EQ(watcher->inLateUpdate, 5.0f);
}

TEST_F(AnimatorTest, AStateWithAnExitTimeMovesOnByItself) {
    ASSERT_TRUE(animator->Play("jump"));
    animator->Advance(0);
    EXPECT_EQ(animator->CurrentState()->name, "jump");
    EXPECT_FALSE(animator->CurrentState()->loop);
    Frames(2);
    ExpectNear(bone->localPosition(), {0, 2, 0});
    Frames(3);  // 1.25 s: jump ended at 1 s, walk has played 0.25 s
    EXPECT_EQ(animator->CurrentState()->name, "walk");
    // The 0.25 s left over after the jump's exit counts towards walk instead of being lost.
    EXPECT_NEAR(animator->CurrentState()->normalizedTime, 0.25f / 3.0f, 1e-5f);
}

TEST_F(AnimatorTest, PlayRefusesUnknownStatesAndStartsAtANormalisedTime) {
    EXPECT_FALSE(animator->Play("swim"));
    // Only layer 0 exists here, so a known state is refused on layer 1.
    EXPECT_FALSE(animator->Play("walk", 1));
    EXPECT_EQ(animator->LayerOf("walk"), 0);
    EXPECT_EQ(animator->LayerOf("swim"), -1);
    ASSERT_TRUE(animator->Play("walk", 0, 0.5f));  // 1.5 s into 3
    // Advancing by zero brings the pose up to date without moving time: a quarter of the way from
    // the key at 1 s to the one at 3 s, y = 5.
    animator->Advance(0);
    ExpectNear(bone->localPosition(), {10, 5, 0});
}

TEST_F(AnimatorTest, AnOverrideLayerPlaysItsInstalledClipInTheBaseSlot) {
    auto layer = std::make_shared<OverrideLayer>(controller);
    auto idle = std::make_shared<AnimationClip>("idle_knight");
    BoneTrack still;
    still.bone = "Bone";
    // Two equal keys hold the bone still and give the clip a length of 2 s.
    still.position = {{0, 2}, {{7, 0, 0}, {7, 0, 0}}, KeyBlend::Linear};
    idle->AddTrack(std::move(still));
    animator->SetController(layer);
    ASSERT_TRUE(animator->Play("idle"));
    EXPECT_EQ(animator->CurrentState()->clipName, "");  // slot still empty
    // The clip is installed while idle is already playing; the next Advance picks it up without
    // another Play.
    layer->Install("idle", idle);
    animator->Advance(0.5f);
    EXPECT_EQ(animator->CurrentState()->clipName, "idle_knight");
    EXPECT_EQ(animator->CurrentState()->clipSlot, "idle");
    EXPECT_FLOAT_EQ(animator->CurrentState()->length, 2.0f);
    ExpectNear(bone->localPosition(), {7, 0, 0});
    // The base controller is untouched.
    EXPECT_EQ(controller->ClipOf(*controller->FindState("idle")), nullptr);
}

TEST_F(AnimatorTest, BlendingMixesBothPosesByElapsedTime) {
    ASSERT_TRUE(animator->Play("walk"));
    animator->Advance(1.0f);  // walk at (10, 0, 0)
    ASSERT_TRUE(animator->BlendTo("jump", 1.0f));
    animator->Advance(0.5f);  // walk (10, 5, 0) and jump (0, 2, 0), halfway
    EXPECT_TRUE(animator->InTransition());
    EXPECT_EQ(animator->NextState()->name, "jump");
    // Halfway through the 1 s blend both poses weigh 0.5: x = (10 + 0) / 2 and y = (5 + 2) / 2.
    ExpectNear(bone->localPosition(), {5, 3.5f, 0});
    // The elapsed time reaches the blend's full second, so jump stops being the next state and
    // becomes the current one.
    animator->Advance(0.5f);
    EXPECT_FALSE(animator->InTransition());
    EXPECT_EQ(animator->CurrentState()->name, "jump");
}

TEST_F(AnimatorTest, TasksWaitingForTheEndOfTheFrameResumeAfterTheCameras) {
    // Static because a member function of a local struct cannot use the enclosing function's
    // ordinary locals; cleared since it survives a repeated run of the test.
    static std::vector<std::string> seen;
    seen.clear();
    struct Stepper : Component {
        void LateUpdate() override { seen.push_back("late " + std::to_string(Time::frameCount())); }
    };
    GameObject::Create("Stepper")->AddComponent<Stepper>();
    auto waiter = []() -> Task {
        co_await WaitForEndOfFrame{};
        seen.push_back("end " + std::to_string(Time::frameCount()));
        co_await WaitForEndOfFrame{};
        seen.push_back("end " + std::to_string(Time::frameCount()));
    };
    Tasks::Start(waiter());
    Frames(3);
    // The second wait begins at the end of frame 1 and must not complete until frame 2; the task
    // then ends, leaving only the late entry in frame 3.
    EXPECT_EQ(seen, (std::vector<std::string>{"late 1", "end 1", "late 2", "end 2", "late 3"}));
}

// Tweens stepped over deterministic frames by the real frame driver.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/engine/AudioSource.h"
#include "platform/engine/EngineFixture.h"
#include "platform/tween/Shortcuts.h"
#include "platform/tween/Tween.h"

using namespace citadel::engine;
using namespace citadel::tween;

namespace {

// Drives tweens through the engine's own frame driver with hand-picked frame lengths, so values,
// completion counts and the active count can be compared exactly. Most tests follow one path:
// create a tween, set its options, run frames, then read the value its setter wrote. The remaining
// ones cover ending a tween early, by kill, completion, destroyed target or engine reset, and the
// shortcuts for transforms and audio. Options are set before the first frame, because stepping
// starts there.
class TweenTest : public citadel::testing::EngineTest {
protected:
    // A float tween from `value` to `end` over `duration`, linear.
    std::shared_ptr<Tween> Linear(float end, float duration) {
        // Both closures capture the fixture, so the tween reads and writes the member directly.
        // Callers may drop the returned pointer and the tween still runs.
        auto t = To([this] { return value; }, [this](float v) { value = v; }, end, duration);
        t->SetEase(Ease::Linear);
        return t;
    }

    // The value after each of `frames` frames of `seconds`.
    std::vector<float> Frames(int frames, float seconds) {
        std::vector<float> seen;
        for (int i = 0; i < frames; ++i) {
            // The value is sampled after the whole frame, so each entry already includes that
            // frame's step.
            driver.RunFrame(seconds);
            seen.push_back(value);
        }
        return seen;
    }

    // Starts at 0 in every test, because GoogleTest builds a new fixture for each one.
    float value = 0.0f;
};

}  // namespace

TEST_F(TweenTest, AValueMovesByFrameTimeAndCompletesOnceAtTheEnd) {
    int completions = 0;
    auto t = Linear(10.0f, 1.0f);
    t->OnComplete([&] { ++completions; });
    // Each quarter second adds 10 * 0.25 = 2.5. The fifth frame runs after the end and shows that
    // neither the value nor the completion count changes again.
    EXPECT_EQ(Frames(5, 0.25f), (std::vector<float>{2.5f, 5.0f, 7.5f, 10.0f, 10.0f}));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(t->IsComplete());
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
}

TEST_F(TweenTest, TheStartValueIsReadWhenTheDelayIsOver) {
    auto t = Linear(10.0f, 1.0f);
    t->SetDelay(0.5f);
    driver.RunFrame(0.25f);
    value = 6.0f;  // moved by someone else while the tween waits
    // The first of these frames uses up the delay exactly (0.25 + 0.25 = 0.5), so the value stays
    // 6. The rest cover the distance from 6 to 10, a quarter of 4 per frame. A start read at
    // creation would have given 2.5 instead of 7.
    EXPECT_EQ(Frames(3, 0.25f), (std::vector<float>{6.0f, 7.0f, 8.0f}));
}

TEST_F(TweenTest, ScaledFrameTimeDrivesTweens) {
    Linear(10.0f, 1.0f);
    Time::SetTimeScale(0.5f);
    // Half a second at half scale is 0.25 of tween time, hence 2.5 per frame.
    EXPECT_EQ(Frames(2, 0.5f), (std::vector<float>{2.5f, 5.0f}));
}

TEST_F(TweenTest, LoopTypesPlayTheirLoopsAsNamed) {
    struct Case {
        LoopType type;
        std::vector<float> expected;
    };
    // Two one-second loops seen every half second. At the 1.0 s boundary the next loop already
    // counts, so Restart shows 0 there, yet the very last boundary keeps the end value. Yoyo
    // finishes back at 0, and Incremental adds another 10 to reach 20.
    const Case cases[] = {
        {LoopType::Restart, {5.0f, 0.0f, 5.0f, 10.0f, 10.0f}},
        {LoopType::Yoyo, {5.0f, 10.0f, 5.0f, 0.0f, 0.0f}},
        {LoopType::Incremental, {5.0f, 10.0f, 15.0f, 20.0f, 20.0f}},
    };
    for (const Case& c : cases) {
        // The last case left its own end value behind, and the next tween reads its start from
        // here.
        value = 0.0f;
        Linear(10.0f, 1.0f)->SetLoops(2, c.type);
        EXPECT_EQ(Frames(5, 0.5f), c.expected) << "loop type " << static_cast<int>(c.type);
    }
}

TEST_F(TweenTest, AnEndlessTweenKeepsLoopingAndCannotBeCompleted) {
    auto t = Linear(10.0f, 1.0f);
    t->SetLoops(-1, LoopType::Yoyo);
    // 41 half-second frames make 20.5 loops. Twenty whole loops leave the yoyo facing forward, and
    // half of the next one gives 5.
    Frames(41, 0.5f);
    EXPECT_TRUE(t->IsActive());
    EXPECT_EQ(value, 5.0f);
    EXPECT_FALSE(t->Complete());
    // With no last loop there is no end value to jump to, so even a completing kill only stops the
    // tween and leaves the value at 5.
    EXPECT_TRUE(t->Kill(true));
    EXPECT_FALSE(t->IsComplete());
    EXPECT_EQ(value, 5.0f);
}

TEST_F(TweenTest, AZeroDurationTweenEndsAtTheFirstStep) {
    int completions = 0;
    Linear(3.0f, 0.0f)->OnComplete([&] { ++completions; });
    // Creating the tween writes nothing, even with no duration; the end value and the callback
    // wait for a frame.
    EXPECT_EQ(value, 0.0f);
    driver.RunFrame(0.01f);
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, KillingByTargetStopsInPlaceOrCompletes) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    int completions = 0;
    auto countIt = [&] { ++completions; };
    auto moveA = LocalMoveYTo(*a->transform(), 10.0f, 1.0f);
    auto scaleA = ScaleTo(*a->transform(), 3.0f, 1.0f);
    auto moveB = LocalMoveYTo(*b->transform(), 10.0f, 1.0f);
    for (const auto& t : {moveA, scaleA, moveB}) t->SetEase(Ease::Linear).OnComplete(countIt);
    driver.RunFrame(0.5f);

    // Both tweens aimed at this transform go, the move and the scale, and b's is left running.
    // Halfway, y is 5 and the scale has gone from 1 to 2.
    EXPECT_EQ(TweenManager::Kill(a->transform()), 2);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(a->transform()->localPosition().y, 5.0f);
    EXPECT_EQ(a->transform()->localScale(), Vector3(2.0f, 2.0f, 2.0f));
    driver.RunFrame(0.25f);
    EXPECT_EQ(a->transform()->localPosition().y, 5.0f);
    EXPECT_EQ(TweenManager::Kill(a->transform()), 0);

    // b stands at 7.5 after 0.75 s, so reading 10 next proves that the completing kill wrote the
    // end value and ran the callback.
    EXPECT_EQ(TweenManager::Kill(b->transform(), true), 1);
    EXPECT_EQ(b->transform()->localPosition().y, 10.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(moveB->IsComplete());
    EXPECT_EQ(TweenManager::Kill(nullptr), 0);
}

TEST_F(TweenTest, ACompletionCallbackMayKillOtherTweensItselfAndStartNewOnes) {
    GameObject* go = GameObject::Create("go");
    float other = 0.0f;
    auto first = Linear(10.0f, 0.5f);
    auto second = To([&] { return other; }, [&](float v) { other = v; }, 10.0f, 1.0f);
    // The target is only a key for killing by object here; the closures still write to the local
    // float.
    second->SetEase(Ease::Linear).SetTarget(go);
    std::shared_ptr<Tween> started;
    first->OnComplete([&] {
        EXPECT_EQ(TweenManager::Kill(go), 1);
        // A tween is already finished when its completion callback runs, so killing it from there
        // reports false.
        EXPECT_FALSE(first->Kill());
        started = To([&] { return other; }, [&](float v) { other = v; }, -10.0f, 1.0f);
        started->SetEase(Ease::Linear);
    });
    driver.RunFrame(0.5f);
    // The second tween comes after the first in the list: killed before its step.
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(other, 0.0f);
    EXPECT_FALSE(second->IsActive());
    ASSERT_TRUE(started);
    // Only the tween started inside the callback is left.
    EXPECT_EQ(TweenManager::ActiveCount(), 1);
    driver.RunFrame(0.5f);
    // Half of the way from 0 to -10. The new tween got no step in the frame that created it, or it
    // would be further along.
    EXPECT_EQ(other, -5.0f);
}

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedStopsWithoutCompleting) {
    GameObject* go = GameObject::Create("go");
    int completions = 0;
    auto t = MoveTo(*go->transform(), {4.0f, 0.0f, 0.0f}, 1.0f);
    t->OnComplete([&] { ++completions; });
    driver.RunFrame(0.25f);
    // Destroys at once, so the next frame meets a tween whose target is already gone. That frame
    // is long enough to finish the move, which shows the target is checked before the time is
    // applied.
    Object::DestroyNow(go);
    driver.RunFrame(1.0f);
    EXPECT_FALSE(t->IsActive());
    EXPECT_FALSE(t->IsComplete());
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(t->Complete());
}

TEST_F(TweenTest, AThrowingCallbackIsLoggedAndTheOtherTweensGoOn) {
    auto thrower = Linear(1.0f, 0.25f);
    // The unary plus turns the captureless lambda into a plain function pointer.
    thrower->OnComplete(+[] { throw std::runtime_error("boom"); });
    float other = 0.0f;
    To([&] { return other; }, [&](float v) { other = v; }, 8.0f, 0.5f)->SetEase(Ease::Linear);
    driver.RunFrame(0.25f);
    // The end value is written before the callback runs, so the exception does not lose it. The
    // other tween still gets its step in the same frame: 8 * 0.25 / 0.5 = 4.
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(other, 4.0f);
    EXPECT_TRUE(log.Contains("boom"));
}

TEST_F(TweenTest, TransformShortcutsReachTheirEndValues) {
    Transform* t = GameObject::Create("t")->transform();
    t->SetLocalPosition({1.0f, 2.0f, 3.0f});
    LocalMoveTo(*t, {3.0f, 2.0f, 1.0f}, 1.0f)->SetEase(Ease::Linear);
    driver.RunFrame(0.5f);
    EXPECT_EQ(t->localPosition(), Vector3(2.0f, 2.0f, 2.0f));
    driver.RunFrame(0.5f);
    EXPECT_EQ(t->localPosition(), Vector3(3.0f, 2.0f, 1.0f));

    // Snapping sets whole values, halves to even.
    LocalMoveYTo(*t, 6.0f, 1.0f, true)->SetEase(Ease::Linear);
    // The move starts from y = 2, so an eighth of the way to 6 is 2.5. Rounding halves up would
    // give 3 here, while 3.5 becomes 4 under either rule.
    driver.RunFrame(0.125f);  // 2.5
    EXPECT_EQ(t->localPosition().y, 2.0f);
    driver.RunFrame(0.25f);  // 3.5
    EXPECT_EQ(t->localPosition().y, 4.0f);
}

TEST_F(TweenTest, ARotationTurnsTheShorterWayRound) {
    Transform* t = GameObject::Create("t")->transform();
    t->SetEulerAngles({0.0f, 350.0f, 0.0f});
    // From 350 to 30 is 40 degrees forward through 360, not 320 back. A quarter of the way is 0
    // and half is 10.
    RotateTo(*t, {0.0f, 30.0f, 0.0f}, 1.0f)->SetEase(Ease::Linear);
    driver.RunFrame(0.25f);
    // Compares by angular difference, since a reading just under 360 is as good as 0.
    EXPECT_NEAR(MathUtil::DeltaAngle(t->eulerAngles().y, 0.0f), 0.0f, 1e-3f);
    driver.RunFrame(0.25f);
    EXPECT_NEAR(MathUtil::DeltaAngle(t->eulerAngles().y, 10.0f), 0.0f, 1e-3f);
    driver.RunFrame(0.5f);
    EXPECT_NEAR(MathUtil::DeltaAngle(t->eulerAngles().y, 30.0f), 0.0f, 1e-3f);
}

TEST_F(TweenTest, AJumpRisesBetweenHopsAndLandsOnTheEnd) {
    Transform* t = GameObject::Create("t")->transform();
    // Height 2, two hops, one second: each hop lasts half a second, so quarter-second frames land
    // on peaks and landings in turn, while x moves 2 per frame.
    JumpTo(*t, {8.0f, 0.0f, 0.0f}, 2.0f, 2, 1.0f)->SetEase(Ease::Linear);
    std::vector<Vector3> seen;
    for (int i = 0; i < 4; ++i) {
        driver.RunFrame(0.25f);
        seen.push_back(t->position());
    }
    // Two hops: peaks at a quarter and three quarters, down between them.
    EXPECT_EQ(seen, (std::vector<Vector3>{{2.0f, 2.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {6.0f, 2.0f, 0.0f},
                                          {8.0f, 0.0f, 0.0f}}));
}

TEST_F(TweenTest, AnAudioFadeMovesTheVolume) {
    auto* audio = GameObject::Create("music")->AddComponent<AudioSource>();
    VolumeTo(*audio, 0.0f, 1.0f)->SetEase(Ease::Linear);
    driver.RunFrame(0.25f);
    EXPECT_EQ(audio->volume(), 0.75f);
    // Killing with completion jumps from 0.75 straight to the end volume.
    EXPECT_EQ(TweenManager::Kill(audio, true), 1);
    EXPECT_EQ(audio->volume(), 0.0f);
}

TEST_F(TweenTest, AnEngineResetEndsEveryTween) {
    auto t = Linear(1.0f, 10.0f);
    driver.RunFrame(0.1f);
    ResetEngine();
    // The test's own pointer outlives the reset and can still be asked for its state.
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
    // A tween started afterwards gets a new stepping object.
    Linear(2.0f, 1.0f);
    driver.RunFrame(1.0f);
    EXPECT_EQ(value, 2.0f);
}

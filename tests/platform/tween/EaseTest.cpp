// The easing curves against their closed forms, worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/tween/Ease.h"

using citadel::tween::Ease;
using citadel::tween::Evaluate;

namespace {

// Samples easing curves at chosen times against values worked out by hand, then checks what the
// curves must share: exact end points and clamped time. The table feeds only the first test, while
// the second walks the integer values of the enum, so a curve with no table row still has its ends
// checked.
struct Point {
    Ease ease;
    float t;
    double expected;
};

// For the power curves, an in-out value at 0.25 is half the matching in value at 0.5: InQuad gives
// 0.25 there, so InOutQuad gives 0.125. The three OutBounce times fall on different arcs of the
// bounce.
constexpr Point kPoints[] = {
    {Ease::Linear, 0.25f, 0.25},
    {Ease::InSine, 0.5f, 0.29289322},        // 1 - cos(pi/4)
    {Ease::OutSine, 0.5f, 0.70710678},       // sin(pi/4)
    {Ease::InOutSine, 0.25f, 0.14644661},    // (1 - cos(pi/4)) / 2
    {Ease::InQuad, 0.5f, 0.25},
    {Ease::OutQuad, 0.5f, 0.75},
    {Ease::InOutQuad, 0.25f, 0.125},
    {Ease::InOutQuad, 0.75f, 0.875},
    {Ease::InCubic, 0.5f, 0.125},
    {Ease::OutCubic, 0.5f, 0.875},
    {Ease::InOutCubic, 0.25f, 0.0625},
    {Ease::InQuart, 0.5f, 0.0625},
    {Ease::OutQuart, 0.5f, 0.9375},
    {Ease::InOutQuart, 0.25f, 0.03125},
    {Ease::InQuint, 0.5f, 0.03125},
    {Ease::OutQuint, 0.5f, 0.96875},
    {Ease::InOutQuint, 0.25f, 0.015625},
    {Ease::InExpo, 0.5f, 0.03125},           // 2^-5
    {Ease::OutExpo, 0.5f, 0.96875},
    {Ease::InOutExpo, 0.25f, 0.015625},
    {Ease::InCirc, 0.5f, 0.13397460},        // 1 - sqrt(3/4)
    {Ease::OutCirc, 0.5f, 0.86602540},
    {Ease::InOutCirc, 0.25f, 0.06698730},
    {Ease::InBack, 0.5f, -0.0876975},        // 2.70158 / 8 - 1.70158 / 4
    {Ease::OutBack, 0.5f, 1.0876975},
    {Ease::InOutBack, 0.25f, -0.09968184},
    {Ease::InElastic, 0.5f, -0.015625},      // -2^-5 sin(pi/6)
    {Ease::OutElastic, 0.5f, 1.015625},      // 2^-5 sin(5 pi/6) + 1
    {Ease::InOutElastic, 0.25f, 0.01196944}, // 2^-5 sin(50 deg) / 2
    {Ease::OutBounce, 0.2f, 0.3025},         // 7.5625 t^2
    {Ease::OutBounce, 0.5f, 0.765625},
    {Ease::OutBounce, 0.9f, 0.988125},
    {Ease::InBounce, 0.5f, 0.234375},
    {Ease::InOutBounce, 0.25f, 0.1171875},
};

}  // namespace

TEST(EaseTest, EachCurveMatchesItsClosedForm) {
    for (const Point& p : kPoints)
        EXPECT_NEAR(Evaluate(p.ease, p.t), p.expected, 2e-6)
            << "ease " << static_cast<int>(p.ease) << " at " << p.t;
}

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Relies on the enumerators being contiguous, with Linear first and InOutBounce last; a curve
    // added after InOutBounce would be skipped.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
        EXPECT_EQ(Evaluate(static_cast<Ease>(e), 0.0f), 0.0f) << "ease " << e;
        EXPECT_EQ(Evaluate(static_cast<Ease>(e), 1.0f), 1.0f) << "ease " << e;
    }
}

TEST(EaseTest, TimeOutsideTheTweenIsClamped) {
    EXPECT_EQ(Evaluate(Ease::InQuad, -1.0f), 0.0f);
    EXPECT_EQ(Evaluate(Ease::InQuad, 2.0f), 1.0f);
    // NaN fails every ordered comparison, so plain bounds checks would let it through; it has to
    // count as the start.
    EXPECT_EQ(Evaluate(Ease::OutBack, std::nanf("")), 0.0f);
}

// The curves in their usual closed forms, computed in double and returned
// in single precision. The "in-out" forms run the "in" curve over the first
// half and the "out" curve over the second.
#include "platform/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace citadel::tween {
namespace {

// Angles in this file are in radians; the sine curves use a quarter or half turn of it and the
// elastic ones whole turns.
constexpr double kPi = std::numbers::pi;
// The overshoot of the back curves (about 10%) and its in-out scaling.
constexpr double kBack = 1.70158;
// About 2.595. InOutBack halves the height of each half curve, which would also halve the
// overshoot. With this larger constant a half dips about 20% before the halving, which leaves
// about 10%.
constexpr double kBackInOut = kBack * 1.525;

// Repeated multiplication, so a negative base is fine and n = 0 gives 1. The callers here pass 2
// to 5.
double Power(double t, int n) {
    double r = 1.0;
    for (int i = 0; i < n; ++i) r *= t;
    return r;
}

double InPower(double t, int n) { return Power(t, n); }
double OutPower(double t, int n) { return 1.0 - Power(1.0 - t, n); }
// The factor 2^(n-1) makes the first half arrive at exactly 0.5. For n = 3, t = 0.25 gives 4 *
// 0.015625 = 0.0625, and t = 0.75 gives 1 - 0.5^3 / 2 = 0.9375, its mirror image.
double InOutPower(double t, int n) {
    return t < 0.5 ? Power(2.0, n - 1) * Power(t, n) : 1.0 - Power(-2.0 * t + 2.0, n) / 2.0;
}

// The formula leaves 2^-10 (about 0.001) at t = 0, so that end is pinned by hand. OutExpo has the
// same remainder at t = 1.
double InExpo(double t) { return t == 0.0 ? 0.0 : std::pow(2.0, 10.0 * t - 10.0); }
double OutExpo(double t) { return t == 1.0 ? 1.0 : 1.0 - std::pow(2.0, -10.0 * t); }
// Both halves meet at 0.5, since both exponents are 0 there. At t = 0.25 the first gives 2^-5 / 2
// = 0.015625.
double InOutExpo(double t) {
    if (t == 0.0 || t == 1.0) return t;
    return t < 0.5 ? std::pow(2.0, 20.0 * t - 10.0) / 2.0 : (2.0 - std::pow(2.0, -20.0 * t + 10.0)) / 2.0;
}

// A quarter circle. The root needs t within -1 to 1, which Evaluate ensures by answering for the
// ends and beyond itself.
double InCirc(double t) { return 1.0 - std::sqrt(1.0 - t * t); }
double OutCirc(double t) { return std::sqrt(1.0 - (t - 1.0) * (t - 1.0)); }
double InOutCirc(double t) {
    return t < 0.5 ? (1.0 - std::sqrt(1.0 - 4.0 * t * t)) / 2.0
                   : (std::sqrt(1.0 - (-2.0 * t + 2.0) * (-2.0 * t + 2.0)) + 1.0) / 2.0;
}

// Dips to about -0.1 near t = 0.42, then climbs to (kBack + 1) - kBack = 1.
double InBack(double t) { return (kBack + 1.0) * t * t * t - kBack * t * t; }
double OutBack(double t) {
    const double u = t - 1.0;
    return 1.0 + (kBack + 1.0) * u * u * u + kBack * u * u;
}
// Here u runs from 0 to 1 in the first half and from -1 to 0 in the second. At t = 0.5 the second
// form gives (-1 + 2) / 2 = 0.5, where the first one ends.
double InOutBack(double t) {
    if (t < 0.5) {
        const double u = 2.0 * t;
        return u * u * ((kBackInOut + 1.0) * u - kBackInOut) / 2.0;
    }
    const double u = 2.0 * t - 2.0;
    return (u * u * ((kBackInOut + 1.0) * u + kBackInOut) + 2.0) / 2.0;
}

// Three swings a period of 0.3 of the tween, decaying by 2^-10t.
double InElastic(double t) {
    if (t == 0.0 || t == 1.0) return t;
    return -std::pow(2.0, 10.0 * t - 10.0) * std::sin((10.0 * t - 10.75) * (2.0 * kPi / 3.0));
}
double OutElastic(double t) {
    if (t == 0.0 || t == 1.0) return t;
    return std::pow(2.0, -10.0 * t) * std::sin((10.0 * t - 0.75) * (2.0 * kPi / 3.0)) + 1.0;
}
// The swing's period is 4.5 / 20 = 0.225 of the tween. At t = 0.5 the sine is -1, so both branches
// give 0.5 and the curve has no jump.
double InOutElastic(double t) {
    if (t == 0.0 || t == 1.0) return t;
    const double s = std::sin((20.0 * t - 11.125) * (2.0 * kPi / 4.5));
    return t < 0.5 ? -(std::pow(2.0, 20.0 * t - 10.0) * s) / 2.0 : std::pow(2.0, -20.0 * t + 10.0) * s / 2.0 + 1.0;
}

// Four parabolic bounces of falling heights.
double OutBounce(double t) {
    // n is d squared, so the first fall reaches 1 at t = 1/d. Each later piece is centred on its
    // own lowest point and touches 1 at both edges: the second adds 7.5625 * (0.5/d)^2 = 0.25 to
    // 0.75. At t = 0.5 the result is 0.765625.
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    if (t < 1.0 / d) return n * t * t;
    if (t < 2.0 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}
// OutBounce turned about the point (0.5, 0.5), so the small bounces come first.
double InBounce(double t) { return 1.0 - OutBounce(1.0 - t); }
double InOutBounce(double t) {
    return t < 0.5 ? (1.0 - OutBounce(1.0 - 2.0 * t)) / 2.0 : (1.0 + OutBounce(2.0 * t - 1.0)) / 2.0;
}

double Curve(Ease ease, double t) {
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0 - std::cos(t * kPi / 2.0);
        case Ease::OutSine: return std::sin(t * kPi / 2.0);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0) / 2.0;
        case Ease::InQuad: return InPower(t, 2);
        case Ease::OutQuad: return OutPower(t, 2);
        case Ease::InOutQuad: return InOutPower(t, 2);
        case Ease::InCubic: return InPower(t, 3);
        case Ease::OutCubic: return OutPower(t, 3);
        case Ease::InOutCubic: return InOutPower(t, 3);
        case Ease::InQuart: return InPower(t, 4);
        case Ease::OutQuart: return OutPower(t, 4);
        case Ease::InOutQuart: return InOutPower(t, 4);
        case Ease::InQuint: return InPower(t, 5);
        case Ease::OutQuint: return OutPower(t, 5);
        case Ease::InOutQuint: return InOutPower(t, 5);
        case Ease::InExpo: return InExpo(t);
        case Ease::OutExpo: return OutExpo(t);
        case Ease::InOutExpo: return InOutExpo(t);
        case Ease::InCirc: return InCirc(t);
        case Ease::OutCirc: return OutCirc(t);
        case Ease::InOutCirc: return InOutCirc(t);
        case Ease::InBack: return InBack(t);
        case Ease::OutBack: return OutBack(t);
        case Ease::InOutBack: return InOutBack(t);
        case Ease::InElastic: return InElastic(t);
        case Ease::OutElastic: return OutElastic(t);
        case Ease::InOutElastic: return InOutElastic(t);
        case Ease::InBounce: return InBounce(t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce: return InOutBounce(t);
    }
    // Reached only by a value outside the enumerators, which then moves linearly.
    return t;
}

}  // namespace

// The first test is a negation because every ordered comparison with NaN is false: `t <= 0` would
// let NaN through. Past both tests t lies strictly between 0 and 1, the range the curves rely on.
float Evaluate(Ease ease, float t) {
    // The ends exactly, whatever rounding the closed forms carry there.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    return static_cast<float>(Curve(ease, static_cast<double>(t)));
}

}  // namespace citadel::tween

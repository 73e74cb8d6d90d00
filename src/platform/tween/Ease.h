// The standard easing curves: each maps the share of a tween's time gone by
// (0 to 1) to the share of the way travelled. Every curve starts at 0 and
// ends at 1; back and elastic overshoot in between.
#pragma once

namespace citadel::tween {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

// The curve at `t`: exactly 0 at or below 0 (and for NaN), exactly 1 at or
// above 1.
float Evaluate(Ease ease, float t);

}  // namespace citadel::tween

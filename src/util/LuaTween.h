// The tweens scripts start: each operation forwards to the tween library
// (or, for a widget's size, to the UI toolkit's size tweens) and returns the
// tween it creates. Tweens of a transform, an audio source or a widget
// belong to it: DOKill finds them by it, and they stop when it is destroyed.
// Durations are seconds of scaled frame time; the library's default ease
// applies. Every member is static and main-thread only; an instance carries
// nothing.
//
// Operations that create a tween throw citadel::ScriptError when their
// target is null; the settings operations on a null tween do nothing and
// return null.
#pragma once

#include <memory>

#include "platform/engine/Callback.h"
#include "platform/tween/Tween.h"

namespace citadel::engine {
class AudioSource;
class Component;
class Transform;
}  // namespace citadel::engine

namespace citadel::uikit {
class UIWidget;
}

class LuaTween {
public:
    using Tween = citadel::tween::Tween;
    using TweenPtr = std::shared_ptr<Tween>;
    using LoopType = citadel::tween::LoopType;
    using Transform = citadel::engine::Transform;

    // The local y position; with `snapping` the values set are whole.
    static TweenPtr DOLocalMoveY(Transform* target, float endValue, float duration, bool snapping = false);
    // Kills the tweens of `target`, completing each first when `complete`;
    // returns the number killed (0 for null).
    static int DOKill(citadel::engine::Component* target, bool complete = false);
    // Sets the tween's completion callback (replacing an earlier one).
    static TweenPtr OnComplete(TweenPtr t, citadel::Callback<> action);
    // `l` plays (-1 endless, 0 as 1) of the given loop type.
    static TweenPtr Loops(TweenPtr t, int l, LoopType type = LoopType::Restart);
    static TweenPtr DOMove(Transform* target, float x, float y, float z, float duration);
    static TweenPtr DOLocalMove(Transform* target, float x, float y, float z, float duration);
    // To the world position (x, y, z) in `numJumps` hops `jumpPower` high.
    static TweenPtr DOJump(Transform* target, float x, float y, float z, float jumpPower, float duration,
                           int numJumps);
    // Uniform local scale.
    static TweenPtr DOScale(Transform* target, float to, float duration);
    // World Euler rotation, each angle the shorter way round.
    static TweenPtr DoRotate(Transform* target, float x, float y, float z, float duration);
    static TweenPtr VolumeFade(citadel::engine::AudioSource* audio, float targetValue, float duration);
    // Starts the widget's width tween to x and height tween to y (each cut to
    // a whole number) and calls `luaFunc` when the height tween finishes.
    static void DoWidgetSize(citadel::uikit::UIWidget* uiWidget, float x, float y, float duration,
                             citadel::Callback<> luaFunc);
};

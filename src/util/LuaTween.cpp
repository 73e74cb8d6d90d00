/*
 * Starts and adjusts tweens on behalf of scripts. Operations that create a tween first pass their
 * target through Require, then hand a reference to the tween library or to the widget size tweens.
 * Most return the new tween, so a script can feed it to OnComplete or Loops, which give the same
 * pointer back for further chaining.
 */
#include "util/LuaTween.h"

#include <fmt/format.h>

#include "platform/engine/AudioSource.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/Transform.h"
#include "platform/tween/Shortcuts.h"
#include "platform/ui/UIWidget.h"
#include "platform/ui/WidgetSizeTween.h"

using namespace citadel::engine;
namespace tween = citadel::tween;

namespace {

// Turns a nullable target into a reference, or throws with the operation's script-side name in the
// message. The null test comes first, and IsAlive then catches an object that was destroyed while
// a script still held it.
template <class T>
T& Require(T* target, const char* operation) {
    if (!target || !Object::IsAlive(target))
        throw citadel::ScriptError(fmt::format("{}: the target is null", operation));
    return *target;
}

}  // namespace

LuaTween::TweenPtr LuaTween::DOLocalMoveY(Transform* target, float endValue, float duration, bool snapping) {
    return tween::LocalMoveYTo(Require(target, "DOLocalMoveY"), endValue, duration, snapping);
}

int LuaTween::DOKill(Component* target, bool complete) {
    // Unlike the creating operations, this does not throw for a dead target: there is nothing to
    // kill, so the count is 0.
    return Object::IsAlive(target) ? tween::TweenManager::Kill(target, complete) : 0;
}

LuaTween::TweenPtr LuaTween::OnComplete(TweenPtr t, citadel::Callback<> action) {
    if (t) t->OnComplete(std::move(action));
    return t;
}

LuaTween::TweenPtr LuaTween::Loops(TweenPtr t, int l, LoopType type) {
    if (t) t->SetLoops(l, type);
    return t;
}

LuaTween::TweenPtr LuaTween::DOMove(Transform* target, float x, float y, float z, float duration) {
    return tween::MoveTo(Require(target, "DOMove"), {x, y, z}, duration);
}

LuaTween::TweenPtr LuaTween::DOLocalMove(Transform* target, float x, float y, float z, float duration) {
    return tween::LocalMoveTo(Require(target, "DOLocalMove"), {x, y, z}, duration);
}

LuaTween::TweenPtr LuaTween::DOJump(Transform* target, float x, float y, float z, float jumpPower, float duration,
                                    int numJumps) {
    // The order changes here: scripts pass the duration before the number of jumps, the library
    // takes it after. Both are numbers, so a swap would still compile.
    return tween::JumpTo(Require(target, "DOJump"), {x, y, z}, jumpPower, numJumps, duration);
}

LuaTween::TweenPtr LuaTween::DOScale(Transform* target, float to, float duration) {
    return tween::ScaleTo(Require(target, "DOScale"), to, duration);
}

LuaTween::TweenPtr LuaTween::DoRotate(Transform* target, float x, float y, float z, float duration) {
    return tween::RotateTo(Require(target, "DoRotate"), {x, y, z}, duration);
}

LuaTween::TweenPtr LuaTween::VolumeFade(AudioSource* audio, float targetValue, float duration) {
    return tween::VolumeTo(Require(audio, "VolumeFade"), targetValue, duration);
}

void LuaTween::DoWidgetSize(citadel::uikit::UIWidget* uiWidget, float x, float y, float duration,
                            citadel::Callback<> luaFunc) {
    // Checked once before either tween starts, so a bad target never leaves only the width
    // running.
    auto& widget = Require(uiWidget, "DoWidgetSize");
    using citadel::uikit::WidgetSizeTween;
    // Each size is cut to a whole number before its tween starts, so an x of 120.7 aims at a width
    // of 120.
    WidgetSizeTween::Width(widget, duration, FloatToInt32(static_cast<double>(x)));
    // Both tweens get the same duration, and the callback hangs on the height tween alone, so it
    // is called once and not twice.
    WidgetSizeTween::Height(widget, duration, FloatToInt32(static_cast<double>(y)))
        ->OnComplete(std::move(luaFunc));
}

/*
 * Drives one progress value between 0 and 1 and derives the object's local scale from it. Play
 * hands the tween a getter and SetProgress as its setter, so each step writes progress and scale
 * together. Stop kills that tween; Play and Rewind call it first, so that an earlier tween does
 * not go on writing.
 */
#include "platform/ui/ScaleTween.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Transform.h"
#include "platform/tween/Shortcuts.h"

namespace citadel::uikit {

engine::Vector3 ScaleTween::value() const { return from + (to - from) * _progress; }

void ScaleTween::SetProgress(float factor) {
    // NaN is handled apart because clamp would let it through: comparisons with NaN are false.
    _progress = std::isnan(factor) ? 0.0f : std::clamp(factor, 0.0f, 1.0f);
    if (engine::Transform* t = transform()) t->SetLocalScale(value());
}

void ScaleTween::Play(bool forward) {
    Stop();
    const bool endless = loopMode != LoopMode::Once;
    // An endless play runs whole cycles from its start; a one-way play
    // takes the share of the duration still ahead of the factor.
    if (endless) SetProgress(forward ? 0.0f : 1.0f);
    const float end = forward ? 1.0f : 0.0f;
    // From progress 0.25 forward the share is 0.75, so a duration of 2 seconds becomes 1.5.
    const float share = endless ? 1.0f : std::fabs(end - _progress);
    _tween = tween::To([this] { return _progress; }, [this](float f) { SetProgress(f); }, end,
                       std::max(0.0f, duration) * share);
    _tween->SetTarget(this).SetEase(ease).SetDelay(delay);
    if (loopMode == LoopMode::Repeat) _tween->SetLoops(-1, tween::LoopType::Restart);
    if (loopMode == LoopMode::BackAndForth) _tween->SetLoops(-1, tween::LoopType::Yoyo);
    // The callback holds a handle and checks it before calling onDone, in case the component is
    // gone by then.
    if (!endless)
        _tween->OnComplete(Callback<>([handle = engine::Handle<ScaleTween>(this)] {
            if (ScaleTween* self = handle.Get()) self->onDone();
        }));
}

void ScaleTween::Rewind() {
    Stop();
    SetProgress(0.0f);
}

void ScaleTween::Stop() {
    if (_tween) _tween->Kill();
    _tween.reset();
}

bool ScaleTween::isPlaying() const { return _tween && _tween->IsActive(); }

std::shared_ptr<engine::Component> ScaleTween::CopyForClone() const {
    return CopyAs<ScaleTween>([this](ScaleTween& copy) {
        copy.from = from;
        copy.to = to;
        copy.duration = duration;
        copy.delay = delay;
        copy.loopMode = loopMode;
        copy.ease = ease;
        copy._progress = _progress;
    });
}

}  // namespace citadel::uikit

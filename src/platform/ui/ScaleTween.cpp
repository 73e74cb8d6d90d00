#include "platform/ui/ScaleTween.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Transform.h"
#include "platform/tween/Shortcuts.h"

namespace citadel::uikit {

engine::Vector3 ScaleTween::value() const { return from + (to - from) * _factor; }

void ScaleTween::SetTweenFactor(float factor) {
    _factor = std::isnan(factor) ? 0.0f : std::clamp(factor, 0.0f, 1.0f);
    if (engine::Transform* t = transform()) t->SetLocalScale(value());
}

void ScaleTween::Play(bool forward) {
    Stop();
    const bool endless = style != Style::Once;
    // An endless play runs whole cycles from its start; a one-way play
    // takes the share of the duration still ahead of the factor.
    if (endless) SetTweenFactor(forward ? 0.0f : 1.0f);
    const float end = forward ? 1.0f : 0.0f;
    const float share = endless ? 1.0f : std::fabs(end - _factor);
    _tween = tween::To([this] { return _factor; }, [this](float f) { SetTweenFactor(f); }, end,
                       std::max(0.0f, duration) * share);
    _tween->SetTarget(this).SetEase(ease).SetDelay(delay);
    if (style == Style::Loop) _tween->SetLoops(-1, tween::LoopType::Restart);
    if (style == Style::PingPong) _tween->SetLoops(-1, tween::LoopType::Yoyo);
    if (!endless)
        _tween->OnComplete(Callback<>([handle = engine::Handle<ScaleTween>(this)] {
            if (ScaleTween* self = handle.Get()) self->onFinished();
        }));
}

void ScaleTween::ResetToBeginning() {
    Stop();
    SetTweenFactor(0.0f);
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
        copy.style = style;
        copy.ease = ease;
        copy._factor = _factor;
    });
}

}  // namespace citadel::uikit

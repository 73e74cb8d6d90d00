#include "platform/ui/TweenTrigger.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/ScaleTween.h"

namespace citadel::uikit {

int TweenTrigger::Play(bool forward) {
    engine::GameObject* target = tweenTarget ? tweenTarget.Get() : gameObject();
    if (!target) return 0;
    const auto tweens = includeChildren ? target->GetComponentsInChildren<ScaleTween>(true)
                                        : target->GetComponents<ScaleTween>();
    for (ScaleTween* tween : tweens) {
        if (resetOnPlay) forward ? tween->ResetToBeginning() : tween->SetTweenFactor(1.0f);
        tween->Play(forward);
    }
    return static_cast<int>(tweens.size());
}

void TweenTrigger::Fire(Trigger event) {
    if (event != trigger || !activeAndEnabled()) return;
    bool forward = playDirection != Direction::Reverse;
    if (playDirection == Direction::Toggle) forward = !_lastForward;
    _lastForward = forward;
    Play(forward);
}

std::shared_ptr<engine::Component> TweenTrigger::CopyForClone() const {
    return CopyAs<TweenTrigger>([this](TweenTrigger& copy) {
        copy.tweenTarget = tweenTarget;
        copy.includeChildren = includeChildren;
        copy.trigger = trigger;
        copy.playDirection = playDirection;
        copy.resetOnPlay = resetOnPlay;
    });
}

}  // namespace citadel::uikit

/*
 * Turns pointer events into tween playback. The event handlers end in Fire, which drops events
 * other than playOn, picks the direction and calls Play. Play can also be called directly; it then
 * skips the enabled check and leaves the alternation as it was.
 */
#include "platform/ui/TweenTrigger.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/ScaleTween.h"

namespace citadel::uikit {

int TweenTrigger::Play(bool forward) {
    engine::GameObject* playing = target ? target.Get() : gameObject();
    if (!playing) return 0;
    const auto tweens = withChildren ? playing->GetComponentsInChildren<ScaleTween>(true)
                                     : playing->GetComponents<ScaleTween>();
    for (ScaleTween* tween : tweens) {
        // A backward play begins at the far end, so rewinding it means progress 1.
        if (rewindFirst) forward ? tween->Rewind() : tween->SetProgress(1.0f);
        tween->Play(forward);
    }
    return static_cast<int>(tweens.size());
}

void TweenTrigger::Fire(Event event) {
    if (event != playOn || !activeAndEnabled()) return;
    bool forward = direction != Direction::Backward;
    // _lastForward starts false, so the first alternating event plays forward and the second
    // backward.
    if (direction == Direction::Alternate) forward = !_lastForward;
    _lastForward = forward;
    Play(forward);
}

std::shared_ptr<engine::Component> TweenTrigger::CopyForClone() const {
    return CopyAs<TweenTrigger>([this](TweenTrigger& copy) {
        copy.target = target;
        copy.withChildren = withChildren;
        copy.playOn = playOn;
        copy.direction = direction;
        copy.rewindFirst = rewindFirst;
    });
}

}  // namespace citadel::uikit

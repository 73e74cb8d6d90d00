// A play-tween trigger: on the event it plays on (a click by default) it
// plays the scale tweens of its target object (its own object until set),
// and with withChildren those of the target's descendants too, forward,
// backward, or alternating between the two from one event to the next.
// rewindFirst starts every tween from its beginning. Main thread only.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/ui/UIEventHandler.h"

namespace citadel::engine {
class GameObject;
}

namespace citadel::uikit {

class TweenTrigger final : public engine::Component, public UIEventHandler {
public:
    enum class Event { Click, Press, Release, HoverIn, HoverOut, DoubleClick };
    enum class Direction { Forward, Backward, Alternate };

    engine::Handle<engine::GameObject> target;
    bool withChildren = false;
    Event playOn = Event::Click;
    Direction direction = Direction::Forward;
    bool rewindFirst = false;

    // Plays the target's tweens forward (or backward); returns how many.
    int Play(bool forward);

    void OnClick() override { Fire(Event::Click); }
    void OnDoubleClick() override { Fire(Event::DoubleClick); }
    void OnPress(bool isPressed) override { Fire(isPressed ? Event::Press : Event::Release); }
    void OnHover(bool isOver) override { Fire(isOver ? Event::HoverIn : Event::HoverOut); }

    std::shared_ptr<engine::Component> CopyForClone() const override;

private:
    void Fire(Event event);

    bool _lastForward = false;
};

}  // namespace citadel::uikit

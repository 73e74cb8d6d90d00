// A play-tween trigger: on its trigger event (a click by default) it plays
// the scale tweens of its target object (its own object until set), and with
// includeChildren those of the target's descendants too, forward, in
// reverse, or toggling between the two from one trigger to the next.
// resetOnPlay starts every tween from its beginning. Main thread only.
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
    enum class Trigger { OnClick, OnPress, OnRelease, OnHoverTrue, OnHoverFalse, OnDoubleClick };
    enum class Direction { Forward, Reverse, Toggle };

    engine::Handle<engine::GameObject> tweenTarget;
    bool includeChildren = false;
    Trigger trigger = Trigger::OnClick;
    Direction playDirection = Direction::Forward;
    bool resetOnPlay = false;

    // Plays the target's tweens forward (or in reverse); returns how many.
    int Play(bool forward);

    void OnClick() override { Fire(Trigger::OnClick); }
    void OnDoubleClick() override { Fire(Trigger::OnDoubleClick); }
    void OnPress(bool isPressed) override { Fire(isPressed ? Trigger::OnPress : Trigger::OnRelease); }
    void OnHover(bool isOver) override { Fire(isOver ? Trigger::OnHoverTrue : Trigger::OnHoverFalse); }

    std::shared_ptr<engine::Component> CopyForClone() const override;

private:
    void Fire(Trigger event);

    bool _lastForward = false;
};

}  // namespace citadel::uikit

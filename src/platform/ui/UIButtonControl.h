// A button: a collider's object that calls its callbacks when clicked and
// shows its state (normal, hover, pressed, disabled) on a target object:
// the state's sprite name on the target's sprite, the state's colour on its
// widget. The target is the button's own object until set.
// A disabled button (isEnabled false) switches its object's collider off,
// so it is not hit, and calls nothing.
#pragma once

#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/ui/UICallbackList.h"
#include "platform/ui/UIEventHandler.h"

namespace citadel::engine {
class GameObject;
}

namespace citadel::uikit {

class UIButtonControl final : public engine::Component, public UIEventHandler {
public:
    enum class State { Normal, Hover, Pressed, Disabled };

    // The sprite names of the states; "" keeps the previous state's.
    std::string normalSprite, hoverSprite, pressedSprite, disabledSprite;
    engine::Color defaultColor = engine::Color::white();
    engine::Color hoverColor{0.88f, 0.88f, 0.88f, 1.0f};
    engine::Color pressedColor{0.72f, 0.72f, 0.72f, 1.0f};
    engine::Color disabledColor = engine::Color::gray();
    // Called on each click, in the order added.
    UICallbackList<> onClick;

    // Sets the normal sprite of every button above `sprite` (on it or a
    // parent) that shows its states on it.
    static void SetNormalSpriteAbove(const engine::GameObject& sprite, const std::string& name);

    engine::GameObject* tweenTarget() const;
    void SetTweenTarget(engine::GameObject* target);
    bool isEnabled() const { return _enabled; }
    void SetIsEnabled(bool enabled);
    State state() const { return _state; }
    // What the target shows now.
    const std::string& currentSprite() const;
    engine::Color currentColor() const;

    void OnHover(bool isOver) override;
    void OnPress(bool isPressed) override;
    void OnClick() override;

    std::shared_ptr<engine::Component> CopyForClone() const override;
    void RemapReferences(const engine::CloneMap& map) override;

private:
    void SetState(State state);

    engine::Handle<engine::GameObject> _tweenTarget;
    bool _enabled = true;
    bool _hovered = false;
    State _state = State::Normal;
};

}  // namespace citadel::uikit

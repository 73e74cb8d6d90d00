/*
 * Tracks hover, press and enabled state and shows the outcome on the target object. The pointer
 * handlers and SetIsEnabled work out the next state and pass it to SetState, which applies the
 * sprite name and colour. Hover is remembered apart from the state, so that a release or a
 * re-enable can return to the right look.
 */
#include "platform/ui/UIButtonControl.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Template.h"
#include "platform/ui/UISprite.h"

namespace citadel::uikit {

// Changes only the stored name; the target shows it when a later SetState picks the normal sprite.
void UIButtonControl::SetNormalSpriteAbove(const engine::GameObject& sprite, const std::string& name) {
    for (const engine::Transform* t = sprite.transform(); t; t = t->parent())
        for (UIButtonControl* button : t->gameObject()->GetComponents<UIButtonControl>())
            if (button->tweenTarget() == &sprite) button->normalSprite = name;
}

engine::GameObject* UIButtonControl::tweenTarget() const {
    engine::GameObject* target = _tweenTarget.Get();
    return target ? target : gameObject();
}

void UIButtonControl::SetTweenTarget(engine::GameObject* target) { _tweenTarget = target; }

void UIButtonControl::SetIsEnabled(bool enabled) {
    _enabled = enabled;
    if (auto* collider = gameObject()->GetComponent<engine::BoxCollider>()) collider->SetEnabled(enabled);
    // _hovered is kept up to date even while disabled, so enabling under the pointer goes straight
    // to Hover.
    SetState(enabled ? (_hovered ? State::Hover : State::Normal) : State::Disabled);
}

const std::string& UIButtonControl::currentSprite() const {
    // Indexed by State, so the order must match the enum; currentColor has the same rule. A state
    // without a name of its own falls back to normalSprite.
    const std::string* byState[] = {&normalSprite, &hoverSprite, &pressedSprite, &disabledSprite};
    const std::string& own = *byState[static_cast<int>(_state)];
    return own.empty() ? normalSprite : own;
}

engine::Color UIButtonControl::currentColor() const {
    const engine::Color byState[] = {defaultColor, hoverColor, pressedColor, disabledColor};
    return byState[static_cast<int>(_state)];
}

void UIButtonControl::SetState(State state) {
    _state = state;
    engine::GameObject* target = tweenTarget();
    if (!target) return;
    // When normalSprite is empty as well, the target keeps the sprite it has.
    if (auto* sprite = target->GetComponent<UISprite>(); sprite && !currentSprite().empty())
        sprite->SetSpriteName(currentSprite());
    if (auto* widget = target->GetComponent<UIWidget>()) widget->SetColor(currentColor());
}

void UIButtonControl::OnHover(bool isOver) {
    _hovered = isOver;
    // A pressed button keeps its look while the pointer moves off or back; OnPress reads _hovered
    // on release.
    if (_enabled && _state != State::Pressed) SetState(isOver ? State::Hover : State::Normal);
}

void UIButtonControl::OnPress(bool isPressed) {
    if (_enabled) SetState(isPressed ? State::Pressed : (_hovered ? State::Hover : State::Normal));
}

void UIButtonControl::OnClick() {
    if (_enabled) onClick.Call("UIButtonControl.onClick");
}

std::shared_ptr<engine::Component> UIButtonControl::CopyForClone() const {
    return CopyAs<UIButtonControl>([this](UIButtonControl& copy) {
        copy.normalSprite = normalSprite;
        copy.hoverSprite = hoverSprite;
        copy.pressedSprite = pressedSprite;
        copy.disabledSprite = disabledSprite;
        copy.defaultColor = defaultColor;
        copy.hoverColor = hoverColor;
        copy.pressedColor = pressedColor;
        copy.disabledColor = disabledColor;
        copy.onClick = onClick;
        copy._tweenTarget = _tweenTarget;
        copy._enabled = _enabled;
        // A copy of a pressed or hovered button starts out normal, as the pointer's state is not
        // carried over.
        copy._state = _enabled ? State::Normal : State::Disabled;
    });
}

void UIButtonControl::RemapReferences(const engine::CloneMap& map) { _tweenTarget = map.Map(_tweenTarget); }

}  // namespace citadel::uikit

/*
 * Turns pointer events into a drag of the item or of a clone, and settles where it ends up.
 * OnPress records the press, OnDragStart checks it against the restriction, and StartDragging
 * either lifts the item itself or makes a copy and passes the touch to it. From then on OnDrag
 * moves whichever object has _dragging set, and OnDragEnd passes the object under the pointer to
 * OnDragDropRelease, which reparents the item or sends it home.
 */
#include "platform/ui/UIDragItem.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIEventSend.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/ui/UIRoot.h"

namespace citadel::uikit {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// Climbs from the surface to the root. A container that is disabled or inactive is passed over,
// and the search goes on above it.
UIDropContainer* UIDropContainer::Of(GameObject* surface) {
    for (const engine::Transform* t = surface ? surface->transform() : nullptr; t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<UIDropContainer>(); c && c->activeAndEnabled()) return c;
    return nullptr;
}

std::shared_ptr<engine::Component> UIDropContainer::CopyForClone() const {
    return CopyAs<UIDropContainer>([this](UIDropContainer& copy) { copy._target = _target; });
}

void UIDropContainer::RemapReferences(const engine::CloneMap& map) { _target = map.Map(_target); }

void UIDragItem::SetColliderOn(bool on) {
    if (auto* collider = gameObject()->GetComponent<engine::BoxCollider>()) collider->SetEnabled(on);
}

void UIDragItem::OnPress(bool isPressed) {
    if (!interactable) return;
    _pressed = isPressed;
    // Unscaled time, so that a paused or slowed game does not change how long a press must be
    // held.
    if (isPressed) _pressTime = engine::Time::unscaledTime();
}

void UIDragItem::OnDragStart() {
    if (!interactable || !_pressed || _dragging) return;
    const UITouch* touch = UIInputHandler::currentTouch();
    if (touch && restriction != Restriction::None) {
        // Measured from the press, not from the last event. A move of (30, 10) passes Horizontal
        // and fails Vertical; an exact diagonal passes both.
        const Vector2 d = touch->position - touch->pressPosition;
        if (restriction == Restriction::Horizontal && std::abs(d.x) < std::abs(d.y)) return;
        if (restriction == Restriction::Vertical && std::abs(d.y) < std::abs(d.x)) return;
        if (restriction == Restriction::PressAndHold && engine::Time::unscaledTime() - _pressTime < pressAndHoldDelay)
            return;
    }
    StartDragging();
}

GameObject* UIDragItem::StartDragging() {
    if (!interactable || !transform()->parent() || _dragging) return nullptr;
    if (!cloneOnDrag) {
        // Home is recorded before the hook runs, since ReturnHome needs it if the drop finds no
        // container.
        _homeParent = transform()->parent();
        _homePosition = transform()->localPosition();
        _dragging = true;
        SetColliderOn(false);
        OnDragDropStart();
        return gameObject();
    }
    engine::Transform* parent = transform()->parent();
    GameObject* copyObject = engine::Instantiate(*gameObject(), parent);
    if (!copyObject) return nullptr;
    engine::Transform* ct = copyObject->transform();
    ct->SetLocalPosition(transform()->localPosition());
    ct->SetLocalRotation(transform()->localRotation());
    ct->SetLocalScale(transform()->localScale());
    UIDragItem* copy = copyObject->GetComponent<UIDragItem>();
    if (!copy) return copyObject;
    copy->_isClone = true;
    // HandOverTouch calls StartDragging on the copy; with cloneOnDrag still set, that would make a
    // copy of the copy, and so on.
    copy->cloneOnDrag = false;
    PrepareClone(*copy);
    HandOverTouch(*copy);
    _pressed = false;
    // The touch now belongs to the copy, so the original's handlers are told here that press and
    // hover are over.
    SendUIEvent(gameObject(), [](UIEventHandler& h) { h.OnPress(false); });
    SendUIEvent(gameObject(), [](UIEventHandler& h) { h.OnHover(false); });
    return copyObject;
}

void UIDragItem::HandOverTouch(UIDragItem& copy) {
    if (UITouch* touch = UIInputHandler::currentTouch()) {
        // `pressed` moves only if it was this item, `dragged` in either case, so that later drag
        // events reach the copy.
        if (touch->pressed == gameObject()) touch->pressed = copy.gameObject();
        touch->dragged = copy.gameObject();
    }
    copy._pressed = true;
    copy.StartDragging();
}

void UIDragItem::OnDrag(Vector2 delta) {
    if (!_dragging) return;
    const UITouch* touch = UIInputHandler::currentTouch();
    engine::Transform* parent = transform()->parent();
    if (!parent) return;
    const Vector2 end = touch ? touch->position : delta;
    // Both ends of the step are converted and subtracted, which turns pixels into the parent's
    // units: if one unit covers 2 pixels, a delta of 10 moves the item by 5. Without a touch the
    // step starts at the screen origin.
    const Vector2 start = end - delta;
    const Vector3 a = UIRoot::ScreenToLocal(*parent, {start.x, start.y, 0.0f});
    const Vector3 b = UIRoot::ScreenToLocal(*parent, {end.x, end.y, 0.0f});
    transform()->SetLocalPosition(transform()->localPosition() + Vector3{b.x - a.x, b.y - a.y, 0.0f});
}

void UIDragItem::OnDragEnd() {
    if (!_dragging) return;
    const UITouch* touch = UIInputHandler::currentTouch();
    OnDragDropRelease(touch ? touch->current.Get() : nullptr);
}

void UIDragItem::OnDragDropStart() {}

// A derived item that overrides this must call it, or the drag flag stays set and the collider
// stays off.
void UIDragItem::OnDragDropRelease(GameObject* surface) {
    _dragging = false;
    _pressed = false;
    SetColliderOn(true);
    if (UIDropContainer* container = UIDropContainer::Of(surface)) {
        GameObject* target = container->reparentTarget() ? container->reparentTarget() : container->gameObject();
        // Keeps the world position, so the item stays where it was dropped.
        transform()->SetParent(target->transform(), true);
        return;
    }
    ReturnHome();
}

void UIDragItem::ReturnHome() {
    if (_isClone) {
        engine::Object::Destroy(gameObject());
        return;
    }
    // If the old parent has been destroyed, the item stays under its present one and only the
    // position is restored.
    if (engine::Transform* home = _homeParent.Get()) transform()->SetParent(home, false);
    transform()->SetLocalPosition(_homePosition);
}

// Settings only: press, drag and home state belong to one running drag and are not passed on.
void UIDragItem::CopyItemInto(UIDragItem& copy) const {
    CopyBaseInto(copy);
    copy.restriction = restriction;
    copy.cloneOnDrag = cloneOnDrag;
    copy.pressAndHoldDelay = pressAndHoldDelay;
    copy.interactable = interactable;
}

std::shared_ptr<engine::Component> UIDragItem::CopyForClone() const {
    auto copy = std::make_shared<UIDragItem>();
    CopyItemInto(*copy);
    return copy;
}

}  // namespace citadel::uikit

// An item the pointer can drag and drop (an inventory slot, a card).
//
// A drag that starts on the item (in the direction `restriction` allows;
// PressAndHold needs the press held pressAndHoldDelay seconds first) calls
// StartDragging: without cloneOnDrag the item itself follows the pointer,
// with it a copy made under the same parent does, and the original stays.
// While dragged, the item's collider is off so that the pointer finds what
// lies below it. On release the object under the pointer is the surface:
// when it, or an object above it, carries a UIDropContainer, the item
// moves under the container's target (the container's own object when
// none) at the place it was dropped; otherwise it goes back to where it
// came from, and a copy is destroyed. OnDragDropStart and
// OnDragDropRelease are the hooks of derived items. Main thread only.
#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/ui/UIEventHandler.h"

namespace citadel::engine {
class GameObject;
class Transform;
}  // namespace citadel::engine

namespace citadel::uikit {

struct UITouch;

class UIDropContainer final : public engine::Component {
public:
    engine::GameObject* reparentTarget() const { return _target.Get(); }
    void SetReparentTarget(engine::GameObject* target) { _target = target; }
    // The container of `surface` or of the nearest object above it with one.
    static UIDropContainer* Of(engine::GameObject* surface);

    std::shared_ptr<engine::Component> CopyForClone() const override;
    void RemapReferences(const engine::CloneMap& map) override;

private:
    engine::Handle<engine::GameObject> _target;
};

class UIDragItem : public engine::Component, public UIEventHandler {
public:
    enum class Restriction { None, Horizontal, Vertical, PressAndHold };

    Restriction restriction = Restriction::None;
    bool cloneOnDrag = false;
    float pressAndHoldDelay = 1.0f;
    // Off: the item ignores the pointer.
    bool interactable = true;

    bool isDragging() const { return _dragging; }
    bool isClone() const { return _isClone; }

    // Starts a drag of this item (or of a copy with cloneOnDrag) with the
    // pointer being delivered; returns the object that follows the pointer,
    // nullptr when nothing started (not interactable, no parent, dragging
    // already).
    virtual engine::GameObject* StartDragging();

    void OnPress(bool isPressed) override;
    void OnDragStart() override;
    void OnDrag(engine::Vector2 delta) override;
    void OnDragEnd() override;

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    virtual void OnDragDropStart();
    // `surface`: the object under the pointer; nullptr when none.
    virtual void OnDragDropRelease(engine::GameObject* surface);
    // Called on a fresh copy before it starts following the pointer, to
    // pass on what the original knows.
    virtual void PrepareClone(UIDragItem& copy) { (void)copy; }
    // Hands the pointer over to `copy` and starts its drag.
    void HandOverTouch(UIDragItem& copy);
    // Copies this item's settings into `copy` (for CopyForClone of derived
    // items).
    void CopyItemInto(UIDragItem& copy) const;

private:
    void SetColliderOn(bool on);
    void ReturnHome();

    bool _pressed = false;
    bool _dragging = false;
    bool _isClone = false;
    float _pressTime = 0.0f;
    engine::Handle<engine::Transform> _homeParent;
    engine::Vector3 _homePosition;
};

}  // namespace citadel::uikit

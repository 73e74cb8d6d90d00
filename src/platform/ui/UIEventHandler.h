// What the UI event system tells the objects it hits. A component that
// wants pointer, touch or key events derives from engine::Component and
// from UIEventHandler and overrides the notifications it needs; the event
// system delivers each event to every enabled component of the target
// object that is a UIEventHandler, in the object's component order, like a
// message sent to the object. A handler may destroy its own object: the
// system holds handles, not pointers, across the calls.
//
// The objects passed in (the dragged or dropped object) are valid for the
// length of the call; keep an engine::Handle to keep them longer.
#pragma once

#include <string>

#include "platform/engine/Vector.h"

namespace citadel::engine {
class GameObject;
}

namespace citadel::uikit {

class UIEventHandler {
public:
    virtual ~UIEventHandler() = default;

    virtual void OnSubmit() {}
    virtual void OnClick() {}
    virtual void OnDoubleClick() {}
    virtual void OnHover(bool isOver) { (void)isOver; }
    virtual void OnPress(bool isPressed) { (void)isPressed; }
    virtual void OnSelect(bool selected) { (void)selected; }
    virtual void OnScroll(float delta) { (void)delta; }
    virtual void OnDragStart() {}
    // `delta`: the pointer's movement since the last drag event, in pixels.
    virtual void OnDrag(engine::Vector2 delta) { (void)delta; }
    // `dragged`: the object being dragged over or out of this one.
    virtual void OnDragOver(engine::GameObject* dragged) { (void)dragged; }
    virtual void OnDragOut(engine::GameObject* dragged) { (void)dragged; }
    virtual void OnDragEnd() {}
    // `dropped`: the object released over this one.
    virtual void OnDrop(engine::GameObject* dropped) { (void)dropped; }
    // `key`: the key's code (UIKey, see UIInputDevice.h).
    virtual void OnKey(int key) { (void)key; }
    // `text`: characters typed (UTF-8), sent to the selected object.
    virtual void OnText(const std::string& text) { (void)text; }
    virtual void OnTooltip(bool show) { (void)show; }

protected:
    UIEventHandler() = default;
    UIEventHandler(const UIEventHandler&) = default;
    UIEventHandler& operator=(const UIEventHandler&) = default;
};

}  // namespace citadel::uikit

/*
 * Turns widget input events into calls of the script functions registered under the same names.
 * Each event handler goes through _Deliver, which can require an enabled collider, keeps the
 * component alive and logs whatever the handler throws. Clicks and presses also notify a global
 * script function before the object's own. The Monitor methods let other code trigger the same
 * functions without _Deliver, so their errors reach the caller.
 */
#include "ui/LuaUIEventListener.h"

#include <exception>

#include "platform/engine/EngineLog.h"
#include "platform/engine/GameObject.h"
#include "ui/UIScriptCall.h"

namespace Core::Common {

namespace {

using citadel::engine::GameObject;

constexpr std::string_view kGuideClick = "NoviceGuideManager.AfterClickButton";
constexpr std::string_view kTriggerPress = "TriggerManager.AfterClickButton";

// "Parent/Name", or "Name" for a root.
std::string GuidePath(const GameObject& object) {
    // Only the direct parent is used: C under B under A gives "B/C".
    const auto* parent = object.transform()->parent();
    return parent ? parent->gameObject()->name() + "/" + object.name() : object.name();
}

}  // namespace

citadel::engine::BoxCollider* LuaUIEventListener::_Collider() {
    // Looked up again only while the cached handle is empty, so an object without a collider is
    // searched each time.
    if (!_c) _c = gameObject()->GetComponent<citadel::engine::BoxCollider>();
    return _c.Get();
}

bool LuaUIEventListener::isColliderEnabled() {
    const auto* collider = _Collider();
    return collider && collider->enabled();
}

void LuaUIEventListener::_Click() {
    // The gate sits here because MonitorClick and OnClick share this method; past it, _Collider()
    // is not null.
    if (!isColliderEnabled()) return;
    UIScriptCall::Invoke(kGuideClick, GuidePath(*_Collider()->gameObject()));
    _CallDelegate("OnClick", gameObject());
}

void LuaUIEventListener::MonitorClick() { _Click(); }

void LuaUIEventListener::MonitorOperator(std::string_view name) {
    if (isColliderEnabled()) _CallDelegate(name, gameObject());
}

// `what` only labels the log entry. Catching everything here keeps one failing script from
// breaking the dispatch of input events.
template <class F>
void LuaUIEventListener::_Deliver(bool gated, const char* what, F&& deliver) {
    if (gated && !isColliderEnabled()) return;
    // The handler may destroy this object: keep the component for the call.
    const auto keep = shared_from_this();
    try {
        deliver();
    } catch (...) {
        citadel::engine::EngineLog::LogException(std::current_exception(), std::string("LuaUIEventListener.") + what);
    }
}

void LuaUIEventListener::OnSubmit() {
    _Deliver(true, "OnSubmit", [this] { _CallDelegate("OnSubmit", gameObject()); });
}

void LuaUIEventListener::OnClick() {
    // Ungated because _Click makes the check itself.
    _Deliver(false, "OnClick", [this] { _Click(); });
}

void LuaUIEventListener::OnDoubleClick() {
    _Deliver(true, "OnDoubleClick", [this] { _CallDelegate("OnDoubleClick", gameObject()); });
}

void LuaUIEventListener::OnHover(bool isOver) {
    _Deliver(true, "OnHover", [this, isOver] { _CallDelegate("OnHover", gameObject(), isOver); });
}

void LuaUIEventListener::OnPress(bool isPressed) {
    _Deliver(true, "OnPress", [this, isPressed] {
        // Sent for the press only, not the release; the script's OnPress gets both.
        if (isPressed) UIScriptCall::Invoke(kTriggerPress, _Collider()->gameObject());
        _CallDelegate("OnPress", gameObject(), isPressed);
    });
}

void LuaUIEventListener::OnSelect(bool selected) {
    _Deliver(true, "OnSelect", [this, selected] { _CallDelegate("OnSelect", gameObject(), selected); });
}

void LuaUIEventListener::OnScroll(float delta) {
    _Deliver(true, "OnScroll", [this, delta] { _CallDelegate("OnScroll", gameObject(), delta); });
}

void LuaUIEventListener::OnDragStart() {
    // Start, drag and end are all ungated, so a drag whose collider is disabled midway can still
    // report its end to the script.
    _Deliver(false, "OnDragStart", [this] { _CallDelegate("OnDragStart", gameObject()); });
}

void LuaUIEventListener::OnDrag(citadel::engine::Vector2 delta) {
    _Deliver(false, "OnDrag", [this, delta] { _CallDelegate("OnDrag", gameObject(), delta); });
}

void LuaUIEventListener::OnDragOver(GameObject* dragged) {
    (void)dragged;
    // The script gets only this object, not the dragged one; OnDrop below does pass the dropped
    // object.
    _Deliver(true, "OnDragOver", [this] { _CallDelegate("OnDragOver", gameObject()); });
}

void LuaUIEventListener::OnDragOut(GameObject* dragged) {
    (void)dragged;
    _Deliver(true, "OnDragOut", [this] { _CallDelegate("OnDragOut", gameObject()); });
}

void LuaUIEventListener::OnDragEnd() {
    _Deliver(false, "OnDragEnd", [this] { _CallDelegate("OnDragEnd", gameObject()); });
}

void LuaUIEventListener::OnDrop(GameObject* dropped) {
    _Deliver(true, "OnDrop", [this, dropped] { _CallDelegate("OnDrop", gameObject(), dropped); });
}

void LuaUIEventListener::OnKey(int key) {
    _Deliver(true, "OnKey", [this, key] { _CallDelegate("OnKey", gameObject(), key); });
}

void LuaUIEventListener::OnTooltip(bool show) {
    _Deliver(true, "OnTooltip", [this, show] { _CallDelegate("OnTooltip", gameObject(), show); });
}

std::shared_ptr<citadel::engine::Component> LuaUIEventListener::CopyForClone() const {
    // The empty callback hands over neither script functions nor the cached collider.
    return CopyAs<LuaUIEventListener>([](LuaUIEventListener&) {});
}

}  // namespace Core::Common

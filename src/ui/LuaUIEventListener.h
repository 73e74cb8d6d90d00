// Forwards the toolkit's input events on a widget to its script functions
// ("OnClick", "OnPress", ...), each with the listener's own object first.
// Events other than drag start, drag and drag end are dropped unless the
// object's collider exists and is enabled. Before the handler, a click tells
// the tutorial script ("NoviceGuideManager.AfterClickButton" with the
// collider object's "Parent/Name") and a press tells the trigger script
// ("TriggerManager.AfterClickButton" with the collider's object).
//
// A handler's Lua error is written to the engine log and goes no further
// than the event; MonitorClick and MonitorOperator, called by scripts, raise
// it to the caller instead.
#pragma once

#include "platform/engine/Object.h"
#include "platform/engine/Physics.h"
#include "platform/ui/UIEventHandler.h"
#include "ui/LuaBehaviour.h"

namespace Core::Common {

class LuaUIEventListener : public LuaBehaviour, public citadel::uikit::UIEventHandler {
public:
    // The collider of this object exists and is enabled.
    bool isColliderEnabled();

    // Behaves exactly as a click from the toolkit.
    void MonitorClick();
    // Calls the function `name` with this object when the collider is enabled.
    void MonitorOperator(std::string_view name);

    void OnSubmit() override;
    void OnClick() override;
    void OnDoubleClick() override;
    void OnHover(bool isOver) override;
    void OnPress(bool isPressed) override;
    void OnSelect(bool selected) override;
    void OnScroll(float delta) override;
    void OnDragStart() override;
    void OnDrag(citadel::engine::Vector2 delta) override;
    void OnDragOver(citadel::engine::GameObject* dragged) override;
    void OnDragOut(citadel::engine::GameObject* dragged) override;
    void OnDragEnd() override;
    void OnDrop(citadel::engine::GameObject* dropped) override;
    void OnKey(int key) override;
    void OnTooltip(bool show) override;

    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;

private:
    // The object's collider, looked up while missing.
    citadel::engine::BoxCollider* _Collider();
    void _Click();
    // Delivers one toolkit event: gated ones only with the collider on; a
    // handler's error is logged.
    template <class F>
    void _Deliver(bool gated, const char* what, F&& deliver);

    citadel::engine::Handle<citadel::engine::BoxCollider> _c;
};

}  // namespace Core::Common

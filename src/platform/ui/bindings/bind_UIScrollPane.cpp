/*
 * Registers the scrolling and dragging components with Lua: the scroll pane, the spring that moves
 * a panel, the helper that centres on a child, and draggable items with their drop containers.
 * Four separate functions do the work, one for each group, and each needs its own call with the
 * Lua state. Tuning values are mostly plain fields, while live state such as isDragging is bound
 * without a setter.
 */
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UICentreOnChild.h"
#include "platform/ui/UIDragItem.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIScrollPane.h"
#include "platform/ui/UISpringPanel.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UIScrollPane(lua::LuaState& state) {
    using namespace citadel::lua;
    using P = UIScrollPane;
    // The three notifications are bound as callback members that a script sets by name, unlike the
    // add and remove methods used for button clicks. Press, Drag and Scroll are bound too, so a
    // script can drive the pane itself.
    Namespace(state, "")
        .Class<P, engine::Component>("UIScrollPane")
        .Enum<P::Movement>("Movement", {{"Horizontal", P::Movement::Horizontal},
                                        {"Vertical", P::Movement::Vertical},
                                        {"Unrestricted", P::Movement::Unrestricted},
                                        {"Custom", P::Movement::Custom}})
        .Enum<P::DragEffect>("DragEffect", {{"None", P::DragEffect::None},
                                            {"Momentum", P::DragEffect::Momentum},
                                            {"MomentumAndSpring", P::DragEffect::MomentumAndSpring}})
        .Field("movement", &P::movement)
        .Field("dragEffect", &P::dragEffect)
        .Field("contentPivot", &P::contentPivot)
        .Field("customMovement", &P::customMovement)
        .Field("restrictWithinPanel", &P::restrictWithinPanel)
        .Field("dampenStrength", &P::dampenStrength)
        .Field("scrollWheelFactor", &P::scrollWheelFactor)
        .Field("springStrength", &P::springStrength)
        .CallbackField("onDragStarted", &P::onDragStarted)
        .CallbackField("onDragFinished", &P::onDragFinished)
        .CallbackField("onStoppedMoving", &P::onStoppedMoving)
        .Property("panel", &P::panel)
        .Property("isDragging", &P::isDragging)
        .Property("velocity", &P::velocity)
        .Method("ResetPosition", &P::ResetPosition)
        .Method("SetDragAmount", &P::SetDragAmount)
        .Method("RestrictWithinBounds", &P::RestrictWithinBounds)
        .Method("MoveRelative", &P::MoveRelative)
        .Method("MoveAbsolute", &P::MoveAbsolute)
        .Method("StopMomentum", &P::StopMomentum)
        .Method("Press", &P::Press)
        .Method("Drag", &P::Drag)
        .Method("Scroll", &P::Scroll);
}

void Bind_UISpringPanel(lua::LuaState& state) {
    using namespace citadel::lua;
    using S = UISpringPanel;
    // Begin and Stop are functions on the class that take the game object as their first argument,
    // so a script needs no existing spring to call them. Both accept a pointer because the native
    // versions take a reference, which cannot stand for a missing object.
    Namespace(state, "")
        .Class<S, engine::Component>("UISpringPanel")
        .Field("target", &S::target)
        .Field("strength", &S::strength)
        .CallbackField("onFinished", &S::onFinished)
        .Function("Begin", [](engine::GameObject* go, engine::Vector3 target, float strength) -> S* {
            // With no object nothing is started and the script gets a null result, so callers
            // should test it before using the spring.
            return go ? S::Begin(*go, target, strength) : nullptr;
        })
        .Function("Stop", [](engine::GameObject* go) {
            // Stopping on a missing object does nothing and raises no error.
            if (go) S::Stop(*go);
        });
}

void Bind_UICentreOnChild(lua::LuaState& state) {
    using namespace citadel::lua;
    using C = UICentreOnChild;
    // centeredObject has no setter. A script chooses the child by calling CenterOn, or calls
    // Recenter without naming one in the method's name.
    Namespace(state, "")
        .Class<C, engine::Component>("UICentreOnChild")
        .Field("springStrength", &C::springStrength)
        .CallbackField("onFinished", &C::onFinished)
        .Property("centeredObject", &C::centeredObject)
        .Property("scrollPane", &C::scrollPane)
        .Method("Recenter", &C::Recenter)
        .Method("CenterOn", &C::CenterOn);
}

void Bind_UIDragItem(lua::LuaState& state) {
    using namespace citadel::lua;
    using D = UIDragItem;
    // The drop container is registered here along with the drag item, so this one call provides
    // both classes. Its reparentTarget is written through SetReparentTarget.
    Namespace(state, "")
        .Class<UIDropContainer, engine::Component>("UIDropContainer")
        .Property("reparentTarget", &UIDropContainer::reparentTarget, &UIDropContainer::SetReparentTarget);
    // isDragging and isClone can be read but have no setter, so a script begins a drag with
    // StartDragging instead of setting a flag.
    Namespace(state, "")
        .Class<D, engine::Component>("UIDragItem")
        .Enum<D::Restriction>("Restriction", {{"None", D::Restriction::None},
                                              {"Horizontal", D::Restriction::Horizontal},
                                              {"Vertical", D::Restriction::Vertical},
                                              {"PressAndHold", D::Restriction::PressAndHold}})
        .Field("restriction", &D::restriction)
        .Field("cloneOnDrag", &D::cloneOnDrag)
        .Field("pressAndHoldDelay", &D::pressAndHoldDelay)
        .Field("interactable", &D::interactable)
        .Property("isDragging", &D::isDragging)
        .Property("isClone", &D::isClone)
        .Method("StartDragging", &D::StartDragging);
}

}  // namespace citadel::uikit

/*
 * Exposes UIToggleControl to Lua as a component, with its value and checkmark routed through
 * setters and script functions attached to its onChange list.
 */
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UIToggleControl.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UIToggleControl(lua::LuaState& state) {
    using namespace citadel::lua;
    using T = UIToggleControl;
    // RemoveOnChange receives its own Callback object, so a match cannot rest on the stored
    // object's address.
    Namespace(state, "")
        .Class<T, engine::Component>("UIToggleControl")
        .Property("value", &T::value, &T::SetValue)
        .Field("group", &T::group)
        .Property("checkmark", &T::checkmark, &T::SetCheckmark)
        .Method("AddOnChange", [](T& self, Callback<bool> fn) { self.onChange.Add(std::move(fn)); })
        .Method("RemoveOnChange", [](T& self, Callback<bool> fn) { self.onChange.Remove(fn); });
}

}  // namespace citadel::uikit

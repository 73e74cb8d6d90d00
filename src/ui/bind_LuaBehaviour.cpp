// LuaBehaviour, LuaPanel and LuaUIEventListener. Scripts create them by type
// name on an object (AddComponent("LuaPanel"), UIUtil.AddComponent).
#include "platform/engine/ScriptError.h"
#include "platform/lua/LuaBind.h"
#include "ui/LuaPanel.h"
#include "ui/LuaUIEventListener.h"
#include "ui/detail/Bindings.h"

namespace Core::Common {

// LuaBehaviour is registered ahead of LuaPanel and LuaUIEventListener, which both name it as their
// base; keep a base above the classes derived from it.
void Bind_LuaBehaviour(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    using citadel::engine::Component;
    Namespace(state, "Core.Common")
        .Class<LuaBehaviour, Component>("LuaBehaviour")
        .Method("RegisterDelegate",
                [](LuaBehaviour& self, std::string name, LuaRef action) {
                    // `action` arrives as a LuaRef, so its type is checked here by hand, before
                    // the call: nil or a table raises the script error and nothing is registered.
                    // The number in the message counts `name` as argument 1 and leaves out self.
                    if (!action.IsFunction())
                        throw citadel::ScriptError("bad argument #2 to 'RegisterDelegate' (function expected)");
                    self.RegisterDelegate(std::move(name), std::move(action));
                })
        .Method("RemoveDelegate", &LuaBehaviour::RemoveDelegate);
    Namespace(state, "Core.Common")
        .Class<LuaPanel, LuaBehaviour>("LuaPanel")
        .Field("canPool", &LuaPanel::canPool)
        .Method("OnRecycle", &LuaPanel::OnRecycle);
    Namespace(state, "Core.Common")
        .Class<LuaUIEventListener, LuaBehaviour>("LuaUIEventListener")
        .Property("isColliderEnabled", &LuaUIEventListener::isColliderEnabled)
        .Method("MonitorClick", &LuaUIEventListener::MonitorClick)
        .Method("MonitorOperator", &LuaUIEventListener::MonitorOperator);
}

}  // namespace Core::Common

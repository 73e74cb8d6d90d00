/*
 * Describes ApplicationEventHandler to a Lua state: scripts fetch the handler through Instance,
 * then set the player id, read the error log or add and remove callbacks for quit, pause and
 * focus.
 */
#include "core/ApplicationEventHandler.h"
#include "core/detail/Bindings.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaCallback.h"

namespace citadel::core {

void Bind_ApplicationEventHandler(lua::LuaState& state) {
    using namespace citadel::lua;
    using Handler = ApplicationEventHandler;
    // strBuilder is a second way to read what GetLogError returns, and has a getter only. The
    // remove entries go through lambdas that return nothing to the script.
    Namespace(state, "")
        .Class<Handler>("ApplicationEventHandler")
        .StaticProperty("Instance", [] { return Handler::Instance(); })
        .Function("Init", &Handler::Init)
        .Method("SetPlayerId", &Handler::SetPlayerId)
        .Method("GetLogError", &Handler::GetLogError)
        .Property("strBuilder", [](const Handler& self) { return self.GetLogError(); })
        .Method("AddQuitCallback", &Handler::AddQuitCallback)
        .Method("RemoveQuitCallback", [](Handler& self, Callback<> func) { self.RemoveQuitCallback(func); })
        .Method("AddPauseCallback", &Handler::AddPauseCallback)
        .Method("RemovePauseCallback", [](Handler& self, Callback<bool> func) { self.RemovePauseCallback(func); })
        .Method("AddFocusCallback", &Handler::AddFocusCallback)
        .Method("RemoveFocusCallback", [](Handler& self, Callback<bool> func) { self.RemoveFocusCallback(func); });
}

}  // namespace citadel::core

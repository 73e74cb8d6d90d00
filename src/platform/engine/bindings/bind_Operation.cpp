/*
 * Exposes Operation to Lua scripts, which can poll its progress, done state and error or use
 * OnDone; activateWhenReady is the one property here that a script can also set.
 */
#include "platform/engine/Operation.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Operation(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<Operation>("Operation")
        .Property("progress", &Operation::progress)
        .Property("done", &Operation::done)
        .Property("error", &Operation::error)
        .Property("activateWhenReady", &Operation::activateWhenReady, &Operation::SetActivateWhenReady)
        .Method("OnDone", &Operation::OnDone);
}

}  // namespace citadel::engine

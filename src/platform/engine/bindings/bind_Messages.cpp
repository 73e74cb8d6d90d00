/*
 * Connects Lua to the engine's message passing: Listen registers a handler for a method name on a
 * receiver and returns an id, which Unlisten needs to remove it.
 */
#include "platform/engine/GameObject.h"
#include "platform/engine/Messages.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Messages(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<Messages>("Messages")
        .Function("SendMessage", &Messages::SendMessage)
        .Function("Listen", [](GameObject* receiver, std::string method, Callback<const std::string&> handler) {
            // As a double, the id survives the round trip exactly up to 9007199254740992.
            return static_cast<double>(Messages::Listen(receiver, std::move(method), std::move(handler)));
        })
        .Function("Unlisten", [](double id) { Messages::Unlisten(static_cast<Messages::ListenerId>(id)); });
}

}  // namespace citadel::engine

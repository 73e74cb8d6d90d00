/*
 * Makes connection status events available to Lua: scripts can construct one, fill it through
 * Init, read its message and compare its type with the named constants. The constants are handed
 * over as std::string values.
 */
#include <string>

#include "net/Event.h"
#include "net/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace GameFramework::Net {

void Bind_NetStatusEvent(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    using Common::Events::NetStatusEvent;
    Namespace(state, "Common.Events")
        .Class<NetStatusEvent, Common::Events::Event>("NetStatusEvent")
        .Constructor<>()
        .Constant("EVENT_CONNECTION_SUCCEED", std::string(NetStatusEvent::EVENT_CONNECTION_SUCCEED))
        .Constant("EVENT_CONNECTION_FAIL", std::string(NetStatusEvent::EVENT_CONNECTION_FAIL))
        .Constant("EVENT_DISCONNECT", std::string(NetStatusEvent::EVENT_DISCONNECT))
        .Constant("EVENT_RECONNECTION_SUCCEED", std::string(NetStatusEvent::EVENT_RECONNECTION_SUCCEED))
        .Constant("EVENT_CONNECTION_TIMEOUT", std::string(NetStatusEvent::EVENT_CONNECTION_TIMEOUT))
        .Constant("EVENT_MSG_DECOMPRESS_ERROR", std::string(NetStatusEvent::EVENT_MSG_DECOMPRESS_ERROR))
        .Field("message", &NetStatusEvent::message)
        .Method("Init", [](NetStatusEvent& self, const std::string& type, const std::string& msg) -> NetStatusEvent& {
            // The explicit reference return type matters in both Init wrappers: without it the
            // lambda would deduce a plain NetStatusEvent and return a copy instead of the event it
            // was called on.
            return self.Init(type, msg);
        })
        .Method("Init", [](NetStatusEvent& self, const std::string& type) -> NetStatusEvent& { return self.Init(type); });
}

}  // namespace GameFramework::Net

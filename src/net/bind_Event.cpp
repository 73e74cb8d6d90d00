/*
 * Exposes the event base type to Lua with its type field and Clear, registering no constructor for
 * scripts to call.
 */
#include "net/Event.h"
#include "net/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace GameFramework::Net {

void Bind_Event(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    using Common::Events::Event;
    Namespace(state, "Common.Events")
        .Class<Event>("Event")
        .Field("type", &Event::type)
        .Method("Clear", &Event::Clear);
}

}  // namespace GameFramework::Net

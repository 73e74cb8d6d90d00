#include <cstdint>
#include <string>
#include <utility>

#include "net/EventDispatcher.h"
#include "net/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace GameFramework::Net {

namespace {

using citadel::lua::LuaRef;
using Common::Events::Event;
using Common::Events::EventDispatcher;

// A script handler receives the event; two wrappers of one function compare
// equal, so RemoveEventListener finds what AddEventListener stored.
EventDispatcher::OnEventHandler ScriptHandler(LuaRef fn) {
    if (!fn.IsFunction()) return {};
    const void* target = fn.StateIdentity();
    const auto key = reinterpret_cast<std::uintptr_t>(fn.Identity());
    return EventDispatcher::OnEventHandler::FromIdentity([fn = std::move(fn)](Event& evt) { fn.Call(&evt); },
                                                         target, key);
}

}  // namespace

void Bind_EventDispatcher(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "Common.Events")
        .Class<EventDispatcher>("EventDispatcher")
        .Constructor<>()
        .Method("AddEventListener", [](EventDispatcher& self, const std::string& type, LuaRef handler) {
            if (handler.IsFunction()) self.AddEventListener(type, ScriptHandler(std::move(handler)));
        })
        .Method("RemoveEventListener", [](EventDispatcher& self, const std::string& type, LuaRef handler) {
            self.RemoveEventListener(type, ScriptHandler(std::move(handler)));
        })
        .Method("RemoveAllListener", &EventDispatcher::RemoveAllListener)
        .Method("DispatchEvent", &EventDispatcher::DispatchEvent);
}

}  // namespace GameFramework::Net

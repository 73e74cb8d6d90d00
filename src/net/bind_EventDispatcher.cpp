/*
 * Lets Lua scripts create event dispatchers, register and remove listeners by event type, and
 * dispatch events through them. Script functions become native handlers in ScriptHandler, which
 * both the adding and the removing path go through.
 */
#include <string>
#include <utility>

#include "net/EventDispatcher.h"
#include "net/detail/Bindings.h"
#include "net/detail/ScriptFunction.h"
#include "platform/lua/LuaBind.h"

namespace GameFramework::Net {

namespace {

using citadel::lua::LuaRef;
using Common::Events::Event;
using Common::Events::EventDispatcher;

// A script handler receives the event.
EventDispatcher::OnEventHandler ScriptHandler(LuaRef fn) {
    return detail::WrapScriptFunction<EventDispatcher::OnEventHandler>(
        std::move(fn), [](const LuaRef& f, Event& evt) { f.Call(&evt); });
}

}  // namespace

void Bind_EventDispatcher(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "Common.Events")
        .Class<EventDispatcher>("EventDispatcher")
        .Constructor<>()
        .Method("AddEventListener", [](EventDispatcher& self, const std::string& type, LuaRef handler) {
            // A value that is not a function is dropped here without an error, so the script gets
            // no sign that nothing was added.
            if (handler.IsFunction()) self.AddEventListener(type, ScriptHandler(std::move(handler)));
        })
        .Method("RemoveEventListener", [](EventDispatcher& self, const std::string& type, LuaRef handler) {
            // This wrapper is a fresh one, so finding the listener depends on the identity
            // WrapScriptFunction gives handlers, not on passing the same object twice.
            self.RemoveEventListener(type, ScriptHandler(std::move(handler)));
        })
        .Method("RemoveAllListener", &EventDispatcher::RemoveAllListener)
        .Method("DispatchEvent", &EventDispatcher::DispatchEvent);
}

}  // namespace GameFramework::Net

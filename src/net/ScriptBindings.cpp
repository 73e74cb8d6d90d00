/*
 * Hands LuaBindings five script names, each paired with its native Bind_ function; the strings are
 * what scripts refer to, so changing one breaks the scripts using it.
 */
#include "net/ScriptBindings.h"

#include "net/detail/Bindings.h"
#include "platform/lua/LuaBindings.h"

void GameFramework::Net::RegisterNetBindings() {
    using citadel::lua::LuaBindings;
    LuaBindings::Add("GameFramework.Net.TcpGameClientForLua", &Bind_TcpGameClientForLua);
    LuaBindings::Add("Common.Events.Event", &Bind_Event);
    LuaBindings::Add("Common.Events.NetDataEvent", &Bind_NetDataEvent);
    LuaBindings::Add("Common.Events.NetStatusEvent", &Bind_NetStatusEvent);
    LuaBindings::Add("Common.Events.EventDispatcher", &Bind_EventDispatcher);
}

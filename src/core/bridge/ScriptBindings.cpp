/*
 * Puts the bridge and the notification class on the binding list under their full dotted script
 * names.
 */
#include "core/bridge/ScriptBindings.h"

#include "core/bridge/detail/Bindings.h"
#include "platform/lua/LuaBindings.h"

void citadel::core::RegisterBridgeBindings() {
    using citadel::lua::LuaBindings;
    LuaBindings::Add("GameFramework.ReflechInvoke", &Bind_ReflechInvoke);
    LuaBindings::Add("Core.Utilities.LocalNotification", &Bind_LocalNotification);
}

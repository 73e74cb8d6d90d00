/*
 * Adds the core classes to the binding list by name, and calls the runtime, bridge and reporting
 * folders' own registration functions, so one call covers them all.
 */
#include "core/ScriptBindings.h"

#include "core/bridge/ScriptBindings.h"
#include "core/detail/Bindings.h"
#include "diagnostics/reporting/ScriptBindings.h"
#include "core/runtime/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"

void citadel::core::RegisterCoreBindings() {
    using citadel::lua::LuaBindings;
    RegisterCoreRuntimeBindings();
    LuaBindings::Add("GameLaunch", &Bind_GameLaunch);
    LuaBindings::Add("ApplicationEventHandler", &Bind_ApplicationEventHandler);
    RegisterBridgeBindings();
    citadel::diagnostics::RegisterReportingBindings();
}

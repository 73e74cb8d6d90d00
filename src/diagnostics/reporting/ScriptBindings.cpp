/*
 * Adds both binding functions to the Lua binding list, each under the name of its class.
 */
#include "diagnostics/reporting/ScriptBindings.h"

#include "diagnostics/reporting/detail/Bindings.h"
#include "platform/lua/LuaBindings.h"

void citadel::diagnostics::RegisterReportingBindings() {
    using citadel::lua::LuaBindings;
    LuaBindings::Add("LogHelp", &Bind_LogHelp);
    LuaBindings::Add("DataAnalysisToSDK", &Bind_DataAnalysisToSDK);
}

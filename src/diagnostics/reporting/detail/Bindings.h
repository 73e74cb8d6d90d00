// The reporting folder's class bindings (bind_<Class>.cpp beside each class).
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace citadel::diagnostics {

void Bind_LogHelp(lua::LuaState& state);
void Bind_DataAnalysisToSDK(lua::LuaState& state);

}  // namespace citadel::diagnostics

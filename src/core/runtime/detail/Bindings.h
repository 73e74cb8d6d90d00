// The runtime folder's class bindings (bind_<Class>.cpp beside each class).
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace citadel::core {

void Bind_GameConfig(lua::LuaState& state);
void Bind_GameLoop(lua::LuaState& state);
void Bind_Tick(lua::LuaState& state);

}  // namespace citadel::core

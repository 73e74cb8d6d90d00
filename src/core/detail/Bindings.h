// The core folder's class bindings (bind_<Class>.cpp beside each class).
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace citadel::core {

void Bind_GameLaunch(lua::LuaState& state);
void Bind_ApplicationEventHandler(lua::LuaState& state);

}  // namespace citadel::core

// The bridge folder's class bindings (bind_<Class>.cpp beside each class).
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace citadel::core {

void Bind_ReflechInvoke(lua::LuaState& state);
void Bind_LocalNotification(lua::LuaState& state);

}  // namespace citadel::core

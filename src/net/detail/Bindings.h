// The folder's class bindings (one bind_<Class>.cpp each), registered by
// RegisterNetBindings in the order a state needs them (bases first).
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace GameFramework::Net {

void Bind_TcpGameClientForLua(citadel::lua::LuaState& state);
void Bind_Event(citadel::lua::LuaState& state);
void Bind_NetDataEvent(citadel::lua::LuaState& state);
void Bind_NetStatusEvent(citadel::lua::LuaState& state);
void Bind_EventDispatcher(citadel::lua::LuaState& state);

}  // namespace GameFramework::Net

// The voice folder's class bindings (bind_<Class>.cpp beside each class).
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace citadel::voice::detail {

void Bind_VoiceInterface(citadel::lua::LuaState& state);

}  // namespace citadel::voice::detail

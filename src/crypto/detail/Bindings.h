// The crypto folder's script bindings, one per bind_<Class>.cpp.
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace citadel::crypto {

void Bind_EncryptUtil(lua::LuaState& state);
void Bind_LoadEncString(lua::LuaState& state);

}  // namespace citadel::crypto

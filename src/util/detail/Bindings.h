// The util folder's bind functions; ScriptBindings.cpp registers them.
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace citadel::util {

void Bind_Util(lua::LuaState& state);

}  // namespace citadel::util

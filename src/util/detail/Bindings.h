// The utilities' script bindings, one per bound class (bind_<Class>.cpp).
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace citadel::util {

void Bind_Util(lua::LuaState& state);
void Bind_OSUtil(lua::LuaState& state);
void Bind_GameUtility(lua::LuaState& state);
void Bind_LuaTween(lua::LuaState& state);

}  // namespace citadel::util

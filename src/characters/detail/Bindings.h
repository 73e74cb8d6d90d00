// The characters' Bind_<Class> functions (one per bind_<Class>.cpp).
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace citadel::characters::detail {

void Bind_Avtar(lua::LuaState& state);
void Bind_AvatarModels(lua::LuaState& state);

}  // namespace citadel::characters::detail

// The tween library's script bindings, one per bound class.
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace citadel::tween {

void Bind_Tween(lua::LuaState& state);

}  // namespace citadel::tween

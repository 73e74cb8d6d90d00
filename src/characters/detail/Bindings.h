#pragma once

namespace citadel::lua {
class LuaState;
}

namespace citadel::characters::detail {

void Bind_CameraActiveMgr(lua::LuaState& state);
void Bind_HeroAnimationCamera(lua::LuaState& state);
void Bind_CaptrueCamera(lua::LuaState& state);
void Bind_ChangeWithMouse(lua::LuaState& state);

}  // namespace citadel::characters::detail

// The battle map's script bindings, one per class (bind_<Class>.cpp).
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace GameFramework {

void Bind_GridNode(citadel::lua::LuaState& state);
void Bind_MapGrid(citadel::lua::LuaState& state);
void Bind_ObstacleInfo(citadel::lua::LuaState& state);
void Bind_MapObstacle(citadel::lua::LuaState& state);
void Bind_MapSafetyArea(citadel::lua::LuaState& state);
void Bind_MapTerrain(citadel::lua::LuaState& state);
void Bind_LuaAsynPhalanx(citadel::lua::LuaState& state);

}  // namespace GameFramework

/*
 * Pairs each script-visible class name with the function that binds it. The bind functions are
 * only passed as pointers here; a new class needs its Bind_ function declared in detail/Bindings.h
 * and an entry below.
 */
#include "battlemap/ScriptBindings.h"

#include "battlemap/detail/Bindings.h"
#include "platform/lua/LuaBindings.h"

void GameFramework::RegisterBattlemapBindings() {
    using citadel::lua::LuaBindings;
    LuaBindings::Add("GameFramework.GridNode", &Bind_GridNode);
    LuaBindings::Add("GameFramework.MapGrid", &Bind_MapGrid);
    LuaBindings::Add("GameFramework.ObstacleInfo", &Bind_ObstacleInfo);
    LuaBindings::Add("GameFramework.MapObstacle", &Bind_MapObstacle);
    LuaBindings::Add("GameFramework.MapSafetyArea", &Bind_MapSafetyArea);
    LuaBindings::Add("GameFramework.MapTerrain", &Bind_MapTerrain);
    LuaBindings::Add("LuaAsynPhalanx", &Bind_LuaAsynPhalanx);
}

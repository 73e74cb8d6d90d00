/*
 * Exposes a single gate to Lua, with data members bound directly and actions as methods. No
 * constructor is bound; scripts reach gates through the `infos` table of MapObstacle.
 */
#include "battlemap/MapObstacle.h"
#include "battlemap/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

void GameFramework::Bind_ObstacleInfo(citadel::lua::LuaState& state) {
    citadel::lua::Namespace(state, "GameFramework")
        .Class<ObstacleInfo>("ObstacleInfo")
        .Field("id", &ObstacleInfo::id)
        .Field("num", &ObstacleInfo::num)
        .Field("obstacles", &ObstacleInfo::obstacles)
        .Field("isOpen", &ObstacleInfo::isOpen)
        .Method("Open", &ObstacleInfo::Open)
        .Method("Close", &ObstacleInfo::Close)
        .Method("Clear", &ObstacleInfo::Clear)
        .Method("ToString", &ObstacleInfo::ToString);
}

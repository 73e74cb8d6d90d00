/*
 * Exposes the gate collection to Lua and teaches the binding layer to push its map of gates, which
 * the `infos` property relies on.
 */
#include <map>
#include <memory>

#include "battlemap/MapObstacle.h"
#include "battlemap/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::lua {

// `infos`: a table from gate id to gate.
template <>
struct Stack<std::map<std::int32_t, std::shared_ptr<GameFramework::ObstacleInfo>>> {
    using Infos = std::map<std::int32_t, std::shared_ptr<GameFramework::ObstacleInfo>>;
    // Builds a new table on each push, so adding or removing entries in Lua does not reach the C++
    // map. Three stack slots are reserved: the table, a key and a value.
    static void Push(lua_State* L, const Infos& infos) {
        luaL_checkstack(L, 3, "infos");
        lua_createtable(L, 0, static_cast<int>(infos.size()));
        for (const auto& [id, info] : infos) {
            lua_pushnumber(L, static_cast<lua_Number>(id));
            Stack<std::shared_ptr<GameFramework::ObstacleInfo>>::Push(L, info);
            // Key and value lie above the table, which is therefore at -3; rawset pops both and
            // leaves the table on top for the next round.
            lua_rawset(L, -3);
        }
    }
};

}  // namespace citadel::lua

void GameFramework::Bind_MapObstacle(citadel::lua::LuaState& state) {
    citadel::lua::Namespace(state, "GameFramework")
        .Class<MapObstacle>("MapObstacle")
        .Constructor<>()
        .Method("Init",
                [](MapObstacle& self, const std::shared_ptr<MapGrid>& grid, const std::string& data) -> MapObstacle* {
                    // Checked here because Init takes a reference, and dereferencing an empty
                    // pointer would be undefined.
                    if (!grid) throw citadel::ScriptError("MapObstacle.Init: no grid");
                    return &self.Init(*grid, data);
                })
        .Method("ChangeObstacleState", &MapObstacle::ChangeObstacleState)
        .Method("Clear", &MapObstacle::Clear)
        .Property("infos", [](const MapObstacle& self) { return self.infos(); })
        .Method("ToString", &MapObstacle::ToString);
}

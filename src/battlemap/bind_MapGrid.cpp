// Scripts see the grid only as MapTerrain's read-only `grid`, an opaque object.
#include "battlemap/MapGrid.h"
#include "battlemap/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

void GameFramework::Bind_MapGrid(citadel::lua::LuaState& state) {
    citadel::lua::Namespace(state, "GameFramework").Class<MapGrid>("MapGrid");
}

// Scripts receive cells only as opaque objects (from GetWalkPointNearestNode).
#include "battlemap/GridNode.h"
#include "battlemap/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

void GameFramework::Bind_GridNode(citadel::lua::LuaState& state) {
    citadel::lua::Namespace(state, "GameFramework").Class<GridNode>("GridNode");
}

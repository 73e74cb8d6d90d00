#include "core/GameLaunch.h"
#include "core/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::core {

void Bind_GameLaunch(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<GameLaunch>("GameLaunch")
        .StaticProperty("Instance", [] { return GameLaunch::Instance(); })
        .Method("AddLuaFolder", &GameLaunch::AddLuaFolder);
}

}  // namespace citadel::core

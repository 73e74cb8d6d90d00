/*
 * Describes GameLaunch to a Lua state, so scripts can add Lua folders and ask for a restart.
 */
#include "core/GameLaunch.h"
#include "core/detail/Bindings.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaCallback.h"

namespace citadel::core {

void Bind_GameLaunch(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<GameLaunch>("GameLaunch")
        .StaticProperty("Instance", [] { return GameLaunch::Instance(); })
        .Method("AddLuaFolder", &GameLaunch::AddLuaFolder)
        .Method("ReSart", [](GameLaunch& self, citadel::Callback<> beginCall,
                             std::optional<std::vector<std::string>> aliveAssetList) {
            // The list is optional for scripts; leaving it out passes an empty one, so no asset is
            // named to be kept.
            self.ReSart(std::move(beginCall), aliveAssetList.value_or(std::vector<std::string>{}));
        });
}

}  // namespace citadel::core

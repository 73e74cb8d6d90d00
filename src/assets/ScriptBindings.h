// Adds the assets folder's script bindings to the list every new Lua state
// receives (see platform/lua/LuaBindings.h). Called once by the Lua host.
#pragma once

namespace citadel::assets {

void RegisterAssetsBindings();

}  // namespace citadel::assets

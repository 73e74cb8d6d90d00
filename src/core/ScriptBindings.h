// Adds the core folder's class bindings to the list every new script state
// receives (see platform/lua/LuaBindings.h). Calling again changes nothing.
#pragma once

namespace citadel::core {

void RegisterCoreBindings();

}  // namespace citadel::core

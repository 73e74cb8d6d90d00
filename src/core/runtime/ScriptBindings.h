// Adds the runtime hub's class bindings (configuration, update hub, timers)
// to the list every new script state receives (see platform/lua/LuaBindings.h).
// Calling again changes nothing.
#pragma once

namespace citadel::core {

void RegisterCoreRuntimeBindings();

}  // namespace citadel::core

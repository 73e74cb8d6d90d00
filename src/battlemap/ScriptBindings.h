// Registers the battle map's classes with every Lua state made afterwards.
#pragma once

namespace GameFramework {

void RegisterBattlemapBindings();

}  // namespace GameFramework

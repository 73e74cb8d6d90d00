// The engine's component types by name: what scripts add by type name and
// prefabs describe, each with the reader of its prefab fields. Call once at
// start-up (registering again is harmless).
#pragma once

namespace citadel::engine {

void RegisterEngineComponentTypes();

}  // namespace citadel::engine

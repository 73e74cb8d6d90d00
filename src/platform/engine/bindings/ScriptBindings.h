// Makes the engine's classes visible to every script state created from now
// on (vectors, time, application, game objects, transforms, the log, layers,
// resources, scene loading). Call once at start-up, before the bindings of
// framework folders whose operations take engine objects.
#pragma once

namespace citadel::engine {

void RegisterEngineBindings();

}  // namespace citadel::engine

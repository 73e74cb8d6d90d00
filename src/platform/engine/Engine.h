// One include for the engine core, and the reset that returns the whole
// engine to its start-up state (tests, and a process that restarts its
// engine from scratch).
#pragma once

#include "platform/engine/Application.h"
#include "platform/engine/Component.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Object.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Task.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace citadel::engine {

// Destroys every object (with notifications), cancels every task, forgets
// scene builders, scene-loaded listeners and frame hooks, resets Time,
// Application, the screen and the layer names, and forgets the resources
// folder and its cache. Settings and the engine log are left alone.
void ResetEngine();

}  // namespace citadel::engine

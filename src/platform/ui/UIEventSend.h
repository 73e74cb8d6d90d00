// Sending one UI notification to an object, as the event system does: to
// every enabled component of `target` (on an active object) that is a
// UIEventHandler, in component order. Each handler is kept alive for its
// call, so a handler may destroy the object; the rest are then skipped. An
// exception from a handler is logged and the others still run. Nothing
// happens for nullptr or a destroyed object. Main thread only.
#pragma once

#include <functional>

#include "platform/ui/UIEventHandler.h"

namespace citadel::uikit {

void SendUIEvent(engine::GameObject* target, const std::function<void(UIEventHandler&)>& notify);

}  // namespace citadel::uikit

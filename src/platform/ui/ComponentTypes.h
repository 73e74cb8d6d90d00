// The UI toolkit's component types by name, for scripts and prefabs (see
// platform/engine/ComponentTypes.h). Call once at start-up.
#pragma once

namespace citadel::uikit {

void RegisterUIComponentTypes();

}  // namespace citadel::uikit

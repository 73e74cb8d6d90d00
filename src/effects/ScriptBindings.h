// Adds the effects folder's script bindings to the list every new Lua state
// receives, makes its components creatable by type name, fills the UI
// utilities' effect slots and hands UIUtil.AddEffectAnchor over to the
// depth anchor. Called once by the Lua host, after the ui folder's.
#pragma once

namespace citadel::effects {

void RegisterEffectsBindings();

}  // namespace citadel::effects

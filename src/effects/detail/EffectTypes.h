// Makes the effect components creatable by type name and readable from
// prefabs. Called by RegisterEffectsBindings.
#pragma once

namespace citadel::effects {
void RegisterEffectTypes();
}

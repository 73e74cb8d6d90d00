// Makes the UI toolkit's classes visible to every script state created from
// now on, and lets scripts add them to objects by type name. The engine's
// bindings must be registered first: these classes are components.
#pragma once

namespace citadel::uikit {

void RegisterUIBindings();

}  // namespace citadel::uikit

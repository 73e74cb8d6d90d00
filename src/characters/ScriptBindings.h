// The characters' script bindings and what the rest of the client learns of
// them: the component type "Avtar" (added by name, and the UI registry's
// slot of that name).
#pragma once

namespace citadel::characters {

void RegisterCharactersBindings();

}  // namespace citadel::characters

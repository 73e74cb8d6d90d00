// Registers the character and camera classes with every Lua state made
// afterwards, and makes their components creatable by type name.
#pragma once

namespace citadel::characters {

void RegisterCharactersBindings();

}  // namespace citadel::characters

// Adds the ui folder's script bindings to the list every new Lua state
// receives, and makes its components creatable by type name. Called once by
// the Lua host, after the UI toolkit's bindings.
#pragma once

namespace Core::Common {

void RegisterUIFrameworkBindings();

}  // namespace Core::Common

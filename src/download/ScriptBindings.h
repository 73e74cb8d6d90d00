// Adds the download folder's classes to the bindings every new script state
// receives. Called once by the Lua host at start-up.
#pragma once

namespace GameFramework {

void RegisterDownloadBindings();

}  // namespace GameFramework

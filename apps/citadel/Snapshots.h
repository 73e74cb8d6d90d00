// "citadel run --snapshot FRAME:out.png": pictures of the UI taken at given
// frames, after that frame's late update, through the UI snapshot renderer.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace citadel::app {

// Checks every "FRAME:path" (FRAME a whole number from 1) and hooks the
// pictures on the frame driver; the reason when one is malformed.
std::optional<std::string> InstallSnapshots(const std::vector<std::string>& requests, bool outline);
// Drops the hooks and the renderer (end of the run).
void RemoveSnapshots();

}  // namespace citadel::app

// "citadel run --input FILE": a file of timed input events (see
// docs/ui-input.md) handed to the UI's input device as their frames come.
#pragma once

#include <optional>
#include <string>

namespace citadel::app {

// Reads and checks the file and hooks its replay on the frame driver; the
// reason (file, line and what is wrong) when it cannot.
std::optional<std::string> InstallInputReplay(const std::string& path);
// Logs what was loaded (call once the console listens).
void ReportInputReplay();
// Drops the hook and the replay (end of the run).
void RemoveInputReplay();

}  // namespace citadel::app

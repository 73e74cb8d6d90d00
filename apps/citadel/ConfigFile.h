// The first scene's configuration as a JSON file: one object whose keys are
// GameConfig field names. A key that is absent keeps the field's default;
// an unknown key or a value of the wrong kind is an error.
#pragma once

#include <string>

#include "core/runtime/GameConfig.h"

namespace citadel::app {

// Reads `path` into `values` (starting from the defaults). False with a
// readable reason in `error` when the file is missing, unreadable, not
// JSON, or not a valid configuration.
bool LoadConfigFile(const std::string& path, GameConfigData& values, std::string& error);

// Parses a configuration text; `origin` names it in errors.
bool ParseConfigText(const std::string& text, const std::string& origin, GameConfigData& values,
                     std::string& error);

// A log level given as a name ("OFF", "FATAL", "ERROR", "INFO", "DEBUG",
// any case) or a number 1-5; false when it is neither.
bool ParseLogLevel(const std::string& text, Logger::LogLevel& level);

}  // namespace citadel::app

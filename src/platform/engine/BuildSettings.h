// Deployment settings: keys, secrets and protocol constants that must not be
// literals in the code. They come from one "key = value" file: the
// development defaults ship as build-settings.ini beside the executables,
// and a deployment points CITADEL_BUILD_SETTINGS (or the command line) at
// its own file. Values are never logged.
//
// File format: one "key = value" per line; blank lines and lines starting
// with '#' are ignored; blanks around key and value are trimmed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace citadel::engine {

class BuildSettings {
public:
    // Loads `path`, replacing all values. False (and the old values kept)
    // when the file cannot be read or a line is malformed; `error` says why.
    static bool Load(const std::string& path, std::string* error = nullptr);

    // Loads the file named by CITADEL_BUILD_SETTINGS, else build-settings.ini
    // beside the running executable. Runs once; later calls return the first
    // result. Called on first use of Get.
    static bool LoadDefault(std::string* error = nullptr);

    // The value of `key`, or nullopt when it is not set.
    static std::optional<std::string> Find(std::string_view key);
    // The value of `key`, or "" when it is not set.
    static std::string Get(std::string_view key);

    // Overrides one value (tests, command-line options).
    static void Set(std::string_view key, std::string_view value);

    // Parses the text of a settings file into `out`. False on a malformed line.
    static bool Parse(std::string_view text, std::map<std::string, std::string, std::less<>>& out,
                      std::string* error = nullptr);

    // The folder that holds the running executable.
    static std::string ExecutableFolder();
};

}  // namespace citadel::engine

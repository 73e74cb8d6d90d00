// Runs the real citadel executable as a user starts it and reads its output.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace citadel::testing {

struct Outcome {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// OpenAL Soft is given no playback driver: no run of the tests opens a sound
// device or contacts a sound server, as on a build machine without either.
inline Outcome RunCitadel(const std::string& arguments) {
    const std::string command = "ALSOFT_DRIVERS=none " + std::string(CITADEL_EXE) + " " + arguments + " 2>&1";
    Outcome outcome;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) outcome.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

inline std::string Quote(const std::string& path) { return "'" + path + "'"; }

}  // namespace citadel::testing

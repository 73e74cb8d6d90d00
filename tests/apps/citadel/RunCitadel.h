// Runs the real citadel executables as a user starts them and reads their output.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace citadel::testing {

struct Outcome {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs `program` with `arguments` (a shell command line) to its end.
// OpenAL Soft is given no playback driver: no run of the tests opens a sound
// device or contacts a sound server, as on a build machine without either.
inline Outcome RunProgram(const std::string& program, const std::string& arguments) {
    const std::string command = "export ALSOFT_DRIVERS=none; " + program + " " + arguments + " 2>&1";
    Outcome outcome;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) outcome.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

inline Outcome RunCitadel(const std::string& arguments) { return RunProgram(CITADEL_EXE, arguments); }

inline std::string Quote(const std::string& path) { return "'" + path + "'"; }

// Whether `lines` appear in `output` in this order.
inline ::testing::AssertionResult InOrder(const std::string& output, std::initializer_list<std::string> lines) {
    std::size_t at = 0;
    for (const auto& line : lines) {
        const std::size_t found = output.find(line, at);
        if (found == std::string::npos) return ::testing::AssertionFailure() << "missing, or out of order: " << line;
        at = found;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace citadel::testing

// Runs a helper program (speech synthesis, recognition, translation) as a
// child process from a fixed argument vector: no shell reads the arguments,
// so text from outside can never become a command. Its standard input is
// fed from memory, its standard output collected up to a bound, and it is
// killed when it runs past its time.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace citadel::voice {

struct ProgramRun {
    std::vector<std::string> argv;  // argv[0] is looked up on PATH
    std::string input;              // written to the child's standard input
    std::chrono::milliseconds timeout{10000};
    std::size_t maxOutput = std::size_t{1} << 20;
};

struct ProgramResult {
    int exitCode = -1;       // -1 when it could not start, was killed or signalled
    bool timedOut = false;
    std::string output;      // standard output (cut at maxOutput)
};

// Runs `run` to its end or its time-out. Never throws.
ProgramResult RunProgram(const ProgramRun& run);
// The same with the default bounds.
ProgramResult RunProgram(std::vector<std::string> argv, std::string input = {});

// Whether `program` can be found on PATH.
bool ProgramExists(const std::string& program);

}  // namespace citadel::voice

// The cost the error history adds to one error line of the engine log: the
// line written with LogHelp listening, beside the same line written with no
// listener at all. Lines alternate between two texts so none is dropped as
// a repeat. Goal: at most 5 µs per captured line.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "support/Goal.h"
#include "diagnostics/reporting/LogHelp.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"

namespace {

using citadel::engine::EngineLog;
using citadel::engine::LogKind;

const std::string kMessage =
    "Game/Battle/Unit.lua:212: attempt to index field 'target' (a nil value)\nstack traceback:\n"
    "\t[C]: in function 'error'\n\tGame/Battle/Unit.lua:212: in function 'Attack'\n"
    "\tGame/Battle/Round.lua:88: in function <Game/Battle/Round.lua:80>";
const std::string kStacks[2] = {"Unit.Attack (Unit.lua:212)", "Round.Step (Round.lua:88)"};

void WriteLines(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) EngineLog::Write(LogKind::Error, kMessage, kStacks[++i & 1]);
}

void BM_ErrorLineWithoutListeners(benchmark::State& state) {
    citadel::engine::ResetEngine();
    EngineLog::SetConsoleEcho(false);
    WriteLines(state);
    EngineLog::SetConsoleEcho(true);
}

void BM_ErrorLineCapturedByLogHelp(benchmark::State& state) {
    citadel::engine::ResetEngine();
    EngineLog::SetConsoleEcho(false);
    LogHelp::Init();
    const auto start = std::chrono::steady_clock::now();
    WriteLines(state);
    const double perLine =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["us_per_line"] = perLine;
    citadel::bench::ReportGoal(state, "<= 5 us per captured line", perLine <= 5.0);
    citadel::engine::ResetEngine();
    EngineLog::SetConsoleEcho(true);
}

BENCHMARK(BM_ErrorLineWithoutListeners);
BENCHMARK(BM_ErrorLineCapturedByLogHelp);

}  // namespace

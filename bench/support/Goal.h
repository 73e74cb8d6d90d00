// Every benchmark states its goal and whether this run met it, in the
// label column of its row, so a reader never has to work it out.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace citadel::bench {

inline void ReportGoal(benchmark::State& state, const std::string& goal, bool met) {
    state.SetLabel("goal " + goal + (met ? ": met" : ": NOT met"));
    state.counters["goal_met"] = met ? 1 : 0;
}

}  // namespace citadel::bench

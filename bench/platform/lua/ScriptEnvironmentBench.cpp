// What the sandbox costs a script: the same Lua work in a sandboxed state
// (interpreter, with the count hook that enforces the time budget), in the
// same state with the hook removed (the interpreter alone), and in a trusted
// state (JIT compiler on). Each benchmark reports "ratio": its time over the
// trusted state's for the same work, timed back to back in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/lua/LuaState.h"

namespace {

using citadel::lua::LuaRef;
using citadel::lua::LuaState;

enum class Mode { Sandboxed, Unwatched, Trusted };

// A numeric loop, and the table and call work of typical game logic.
constexpr const char* kWork = R"lua(
function Numbers()
  local s = 0
  for i = 1, 200000 do s = s + i % 7 end
  return s
end
local function Unit(id) return { id = id, hp = 100, pos = { x = id, y = -id } } end
local function Hit(u, d) u.hp = u.hp - d if u.hp < 0 then u.hp = 0 end return u.hp end
function Tables()
  local units, alive = {}, 0
  for i = 1, 2000 do units[i] = Unit(i) end
  for round = 1, 10 do
    for i = 1, #units do if Hit(units[i], (i + round) % 13) > 0 then alive = alive + 1 end end
  end
  table.sort(units, function(a, b) return a.hp < b.hp end)
  return alive
end
)lua";

std::unique_ptr<LuaState> MakeState(Mode mode) {
    LuaState::SetTrustedScripts(mode == Mode::Trusted);
    auto state = std::make_unique<LuaState>();
    state->OpenLibs();
    LuaState::SetTrustedScripts(false);
    if (mode == Mode::Unwatched) lua_sethook(state->L(), nullptr, 0, 0);
    state->DoString(kWork);
    return state;
}

double SecondsOf(const LuaRef& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn.Call<double>();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Run(benchmark::State& st, Mode mode, const char* function) {
    const auto state = MakeState(mode);
    const auto trusted = MakeState(Mode::Trusted);
    const LuaRef fn = state->GetFunction(function);
    const LuaRef baseline = trusted->GetFunction(function);
    double ours = 0, theirs = 0;
    for (auto _ : st) {
        ours += SecondsOf(fn);
        st.PauseTiming();
        theirs += SecondsOf(baseline);
        st.ResumeTiming();
    }
    st.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

void BM_SandboxedNumbers(benchmark::State& st) { Run(st, Mode::Sandboxed, "Numbers"); }
void BM_UnwatchedNumbers(benchmark::State& st) { Run(st, Mode::Unwatched, "Numbers"); }
void BM_TrustedNumbers(benchmark::State& st) { Run(st, Mode::Trusted, "Numbers"); }
void BM_SandboxedTables(benchmark::State& st) { Run(st, Mode::Sandboxed, "Tables"); }
void BM_UnwatchedTables(benchmark::State& st) { Run(st, Mode::Unwatched, "Tables"); }
void BM_TrustedTables(benchmark::State& st) { Run(st, Mode::Trusted, "Tables"); }

BENCHMARK(BM_SandboxedNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnwatchedNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrustedNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SandboxedTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnwatchedTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrustedTables)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Limits how long one outermost call into a Lua state may run. Begin records a deadline and the
 * current interrupt count in the call's CallWatch. The count hook compares both while the script
 * runs; once either limit is hit it raises a Lua error at each instruction, until End puts the
 * normal interval back. The budget and the interrupt counter are process-wide atomics, while the
 * stopping flag and the message belong to one call.
 */
#include "platform/lua/ScriptWatch.h"

#include <atomic>
#include <cstdio>

#include "platform/lua/LuaState.h"

namespace citadel::lua {
namespace {

// Often enough to stop a loop within microseconds, rarely enough that
// reading the clock costs nothing measurable.
constexpr int kInstructionsPerCheck = 10000;

std::atomic<std::uint32_t> g_interrupts{0};
std::atomic<engine::Clock::Duration::rep> g_budget{ScriptWatch::kDefaultTimeBudget.count()};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "signal handlers may only touch lock-free atomics");

// "in function 'Spin'", "in main chunk" or "in function <Game/Loop.lua:3>",
// after the place the script had reached.
std::string Describe(lua_State* L, lua_Debug* ar, const std::string& what) {
    if (!lua_getinfo(L, "Sln", ar)) return what;
    std::string text = std::string(ar->short_src) + ":" + std::to_string(ar->currentline) + ": " + what;
    if (ar->what && *ar->what == 'm') return text + ", in main chunk";
    if (ar->name && *ar->name) return text + ", in function '" + ar->name + "'";
    return text + ", in function <" + ar->short_src + ":" + std::to_string(ar->linedefined) + ">";
}

std::string BudgetText() {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g",
                  std::chrono::duration<double>(ScriptWatch::TimeBudget()).count());
    return std::string("the script ran longer than its time budget of ") + seconds + " s";
}

void Hook(lua_State* L, lua_Debug* ar) {
    LuaState* state = LuaState::From(L);
    CallWatch* call = state ? state->ActiveCall() : nullptr;
    if (!call) return;
    if (!call->stopping) {
        if (g_interrupts.load(std::memory_order_relaxed) != call->interrupts)
            call->reason = Describe(L, ar, "the script was interrupted");
        else if (engine::Clock::Get().Now() >= call->deadline)
            call->reason = Describe(L, ar, BudgetText());
        else
            return;
        call->stopping = true;
        lua_sethook(L, &Hook, LUA_MASKCOUNT, 1);  // every instruction from now on
    }
    // The text stays in the CallWatch, not in a local string, because lua_error does not return
    // and may skip C++ destructors; later hook runs raise it again unchanged.
    lua_pushlstring(L, call->reason.data(), call->reason.size());
    lua_error(L);
}

}  // namespace

void ScriptWatch::SetTimeBudget(engine::Clock::Duration budget) {
    g_budget.store(budget.count() > 0 ? budget.count() : kDefaultTimeBudget.count());
}

engine::Clock::Duration ScriptWatch::TimeBudget() { return engine::Clock::Duration(g_budget.load()); }

void ScriptWatch::RequestInterrupt() noexcept { g_interrupts.fetch_add(1, std::memory_order_relaxed); }

void ScriptWatch::Watch(lua_State* L) { lua_sethook(L, &Hook, LUA_MASKCOUNT, kInstructionsPerCheck); }

void ScriptWatch::Begin(CallWatch& call) {
    call.deadline = engine::Clock::Get().Now() + TimeBudget();
    // With the counter at 3 here, one request makes it 4 and the hook stops this call; a call
    // begun afterwards records 4 and runs.
    call.interrupts = g_interrupts.load(std::memory_order_relaxed);
    call.stopping = false;
}

void ScriptWatch::End(lua_State* L, CallWatch& call) {
    if (!call.stopping) return;
    call.stopping = false;
    call.reason.clear();
    // L is null when the state was disposed during the call, which leaves no hook to restore.
    if (L) Watch(L);
}

}  // namespace citadel::lua

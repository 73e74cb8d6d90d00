// Stops scripts that run too long or that the user interrupts.
//
// Every state carries a count hook that runs every few thousand VM
// instructions. During a call from C++ into the state (the outermost one:
// calls nested inside it share its limits) the hook raises a Lua error when
// - the call has run longer than the time budget (process-wide, 10 s by
//   default, measured on the injectable engine Clock), or
// - an interrupt was requested after the call began (RequestInterrupt, which
//   a signal handler may call: it only bumps an atomic counter).
// From then on the hook raises the same error at every instruction, so a
// script that catches it with pcall is stopped again at once, until the
// outermost call has returned. Calls that begin after an interrupt run
// normally (the teardown scripts of an interrupted run).
//
// The hook sees only interpreted code: the sandbox keeps the JIT compiler
// off; trusted scripts run compiled loops the hook cannot stop.
//
// Main thread only, except RequestInterrupt.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>

#include "platform/engine/Clock.h"

namespace citadel::lua {

// The limits of one outermost call into a state.
struct CallWatch {
    engine::Clock::TimePoint deadline{};
    std::uint32_t interrupts = 0;  // the interrupt count when the call began
    bool stopping = false;         // the call is being stopped with `reason`
    std::string reason;
};

class ScriptWatch {
public:
    static constexpr engine::Clock::Duration kDefaultTimeBudget = std::chrono::seconds(10);

    // The longest one outermost call may run; a budget of 0 or less restores
    // the default.
    static void SetTimeBudget(engine::Clock::Duration budget);
    static engine::Clock::Duration TimeBudget();

    // Stops the call running now, if any, with the error "interrupted".
    // Async-signal-safe.
    static void RequestInterrupt() noexcept;

    // Installs the hook on a new state.
    static void Watch(lua_State* L);
    // Called by the state when an outermost call begins and ends.
    static void Begin(CallWatch& call);
    static void End(lua_State* L, CallWatch& call);
};

}  // namespace citadel::lua

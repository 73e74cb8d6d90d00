// LuaState: one Lua 5.1 state (LuaJIT) and the references C++ keeps into it.
//
// Lifetime. A LuaState owns its lua_State. Everything that refers into the
// state (LuaRef, callbacks wrapping Lua functions, bound objects' metatables)
// shares a small core with it; Dispose() clears the core, so every reference
// that outlives the state turns inert: calling it does nothing, pushing it
// pushes nil, and it releases its slot the first time it notices. A state
// disposed while Lua code runs on it (a script asking for its own teardown)
// is closed when the outermost call into it returns.
//
// References are counted per state (ReferenceCount()), so tests can assert
// that a piece of code gives back every reference it took.
//
// Errors. Calls from C++ into Lua always run protected. A Lua error comes
// back as citadel::ScriptError with the message and a stack traceback; a
// call on a disposed state does nothing and raises nothing.
//
// Main thread only.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/lua/ScriptWatch.h"

namespace citadel::lua {

class LuaState;
class LuaRef;
template <class T, class Enable = void>
struct Stack;

namespace detail {
struct StateImpl;

// Shared by a state and every reference into it; `L` is null once disposed.
struct StateCore {
    lua_State* L = nullptr;
    LuaState* owner = nullptr;
    std::size_t references = 0;
    int traceback = LUA_NOREF;  // registry slot of the message handler
};

// One registry slot. Copies of a LuaRef share one slot.
struct RefSlot {
    std::shared_ptr<StateCore> core;
    int ref = LUA_NOREF;
    int type = LUA_TNIL;
    const void* identity = nullptr;
    RefSlot() = default;
    RefSlot(const RefSlot&) = delete;
    RefSlot& operator=(const RefSlot&) = delete;
    ~RefSlot();
};

// Asserts in debug builds that a crossing leaves the stack as it found it.
void CheckStackBalance(lua_State* L, int expectedTop, const char* where);

// Restores the stack top when a C++→Lua call ends, by return or by throw.
class TopRestorer {
public:
    TopRestorer(lua_State* L, int top) : _L(L), _top(top) {}
    ~TopRestorer() { lua_settop(_L, _top); }
    TopRestorer(const TopRestorer&) = delete;
    TopRestorer& operator=(const TopRestorer&) = delete;

private:
    lua_State* _L;
    int _top;
};
}  // namespace detail

class LuaState {
public:
    // A fresh state with no library opened.
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // Closes the state (deferred while Lua code runs on it, see above). Every
    // reference turns inert at once. A second call does nothing.
    void Dispose();
    // Disposes `state` and deletes it, or, while Lua code still runs on it,
    // deletes it when the outermost call returns.
    static void Retire(std::unique_ptr<LuaState> state);
    bool IsDisposed() const;

    // The raw state; nullptr once disposed.
    lua_State* L() const;

    // The LuaState that owns `L` (any thread of it), or nullptr.
    static LuaState* From(lua_State* L);

    // References currently held into this state (0 once disposed).
    std::size_t ReferenceCount() const;

    // The script libraries (LuaSandbox.h: the sandboxed set, or the full
    // standard set when scripts are trusted; never ffi), with `print`
    // writing to the engine log, and IsNull(v): true for nil and for a bound
    // object that was destroyed.
    void OpenLibs();
    // Whether states opened from now on get the full standard libraries
    // (development on one's own machine); off by default, process-wide.
    static void SetTrustedScripts(bool trusted);
    static bool AreScriptsTrusted();
    // Whether scripts' print lines reach the engine log (the scripts' log
    // switch); on by default, process-wide.
    static void SetPrintEnabled(bool enabled);
    static bool IsPrintEnabled();

    // Runs the bridge's start-up script: the per-frame events FrameEvent and
    // LateFrameEvent that the looper raises (see LuaLooper.h).
    void Start();

    // Makes require, dofile and loadfile read through the published script
    // file loader (LuaFileLoader::Instance()) and nothing else.
    void InstallLoader();

    // Runs a chunk. Throws ScriptError on a syntax or run-time error; does
    // nothing once disposed.
    void DoString(std::string_view code, std::string_view chunkName = "=(string)");
    // Runs a script file read through the published loader. Throws
    // ScriptError when no loader is published, the file is not found or it fails.
    void DoFile(std::string_view fileName);

    // The value of a global, possibly a dotted path through global tables
    // ("TriggerManager.AfterClickButton"); an empty reference when a part is
    // missing or not a table.
    LuaRef GetGlobal(std::string_view dottedName);
    // Same, for a function; logs a miss to the engine log when `logMiss`.
    LuaRef GetFunction(std::string_view dottedName, bool logMiss = true);

    // The identity shared by references into this state (Callback targets).
    const void* Identity() const;

    std::shared_ptr<detail::StateCore> Core() const { return _core; }
    detail::StateImpl& Impl() { return *_impl; }

    // Counts nested C++→Lua calls so that Dispose() can defer the close; the
    // outermost one runs under the limits of ScriptWatch.
    void EnterCall() {
        if (_callDepth++ == 0) ScriptWatch::Begin(_watch);
    }
    // Whether a C++→Lua call is running (a nested call must check the stack).
    bool InCall() const { return _callDepth > 1; }
    void LeaveCall() {
        if (--_callDepth > 0) return;
        ScriptWatch::End(_core->L, _watch);
        if (_closePending || _deleteWhenIdle) FinishDeferred();
    }
    // The limits of the outermost call running now, or nullptr.
    CallWatch* ActiveCall() { return _callDepth > 0 ? &_watch : nullptr; }

private:
    // Runs the chunk that `load` pushes (above the message handler) with the
    // arguments it pushes after it; `load` returns their count, or -1 with
    // the error message pushed instead.
    void RunChunk(const std::function<int(lua_State*)>& load);
    void Close();
    void FinishDeferred();

    std::shared_ptr<detail::StateCore> _core;
    std::unique_ptr<detail::StateImpl> _impl;
    lua_State* _pendingL = nullptr;  // the state to close once disposed
    int _callDepth = 0;
    CallWatch _watch;
    bool _closePending = false;
    bool _deleteWhenIdle = false;
};

// Keeps a C++→Lua call counted on its state for its length.
class CallScope {
public:
    explicit CallScope(LuaState* state) : _state(state) {
        if (_state) _state->EnterCall();
    }
    ~CallScope() {
        if (_state) _state->LeaveCall();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    LuaState* _state;
};

// A reference to one Lua value of a state. Empty when made from nil; inert
// once the state is disposed. Copies share the slot.
class LuaRef {
public:
    LuaRef() = default;

    // A reference to the value at `index`; empty for nil or none. `L` must be
    // a thread of a LuaState.
    static LuaRef FromStack(lua_State* L, int index);

    // True while the state lives and the value is not nil.
    bool IsAlive() const;
    explicit operator bool() const { return IsAlive(); }
    bool IsFunction() const { return IsAlive() && _slot->type == LUA_TFUNCTION; }
    // LUA_TNIL when empty or inert.
    int Type() const { return IsAlive() ? _slot->type : LUA_TNIL; }

    // The value's address as Lua sees it (fixed while the reference lives)
    // and the state's identity: together the identity of a wrapped function.
    const void* Identity() const { return _slot ? _slot->identity : nullptr; }
    const void* StateIdentity() const { return _slot ? _slot->core.get() : nullptr; }

    // Pushes the value, or nil when empty or inert.
    void Push(lua_State* L) const;

    // Drops the reference.
    void Reset() { _slot.reset(); }

    // Calls the referenced value with `args` (converted by Stack<T>) and
    // returns its first result as R. Does nothing (returns R{}) when empty or
    // inert. Throws ScriptError on a Lua error.
    template <class R = void, class... A>
    R Call(const A&... args) const;

    friend bool operator==(const LuaRef& a, const LuaRef& b) {
        return a.StateIdentity() == b.StateIdentity() && a.Identity() == b.Identity();
    }

private:
    // The live raw state, or nullptr (dropping the slot when the state died).
    lua_State* LiveState() const {
        if (_slot && _slot->core->L) return _slot->core->L;
        DropDeadSlot();
        return nullptr;
    }
    void DropDeadSlot() const;
    // Room for the handler, the function and `nargs` arguments, or ScriptError.
    static void EnsureStack(lua_State* L, int nargs);
    // Takes the message off the stack, sets the top to `top` (absolute, or
    // relative to the stack with the message on it) and throws it.
    [[noreturn]] static void ThrowCallError(lua_State* L, int top);

    mutable std::shared_ptr<detail::RefSlot> _slot;
};

using LuaFunctionRef = LuaRef;

}  // namespace citadel::lua

#include "platform/lua/LuaStack.h"

namespace citadel::lua {

namespace detail {
// Values whose push never throws: a call with only these needs no record of
// the stack top, it pops exactly what it pushed.
template <class T>
constexpr bool kPushNeverThrows =
    std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
    std::is_same_v<T, std::string_view> || std::is_same_v<T, const char*> || std::is_null_pointer_v<T> ||
    std::is_same_v<T, LuaRef>;

// Pops `count` values when a call ends, by return or by throw.
class PopOnExit {
public:
    PopOnExit(lua_State* L, int count) : _L(L), _count(count) {}
    ~PopOnExit() { lua_pop(_L, _count); }
    PopOnExit(const PopOnExit&) = delete;
    PopOnExit& operator=(const PopOnExit&) = delete;

private:
    lua_State* _L;
    int _count;
};
}  // namespace detail

template <class R, class... A>
R LuaRef::Call(const A&... args) const {
    lua_State* L = LiveState();
    if (!L) {
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    detail::StateCore& core = *_slot->core;
    CallScope scope(core.owner);
    constexpr int nargs = static_cast<int>(sizeof...(A));
    constexpr int nresults = std::is_void_v<R> ? 0 : 1;
    if (nargs + 2 > LUA_MINSTACK / 2 || core.owner->InCall()) EnsureStack(L, nargs);
    if constexpr ((detail::kPushNeverThrows<std::decay_t<A>> && ...)) {
        // The stack holds the handler, then the function and its arguments,
        // then (after the call) the handler and the results.
        lua_rawgeti(L, LUA_REGISTRYINDEX, core.traceback);
        lua_rawgeti(L, LUA_REGISTRYINDEX, _slot->ref);
        (Stack<std::decay_t<A>>::Push(L, args), ...);
        if (lua_pcall(L, nargs, nresults, -(nargs + 2)) != 0) ThrowCallError(L, -2);
        detail::PopOnExit pop(L, 1 + nresults);
        if constexpr (!std::is_void_v<R>) return Stack<std::decay_t<R>>::Get(L, -1);
    } else {
        const int top = lua_gettop(L);
        detail::TopRestorer restore(L, top);  // also when a push or the result conversion throws
        lua_rawgeti(L, LUA_REGISTRYINDEX, core.traceback);
        lua_rawgeti(L, LUA_REGISTRYINDEX, _slot->ref);
        (Stack<std::decay_t<A>>::Push(L, args), ...);
        if (lua_pcall(L, nargs, nresults, top + 1) != 0) ThrowCallError(L, top);
        if constexpr (!std::is_void_v<R>) return Stack<std::decay_t<R>>::Get(L, -1);
    }
}

}  // namespace citadel::lua

namespace citadel::lua {

template <>
struct Stack<LuaRef> {
    static void Push(lua_State* L, const LuaRef& ref) { ref.Push(L); }
    static LuaRef Get(lua_State* L, int index) { return LuaRef::FromStack(L, index); }
    static bool Is(lua_State*, int) { return true; }
};

}  // namespace citadel::lua

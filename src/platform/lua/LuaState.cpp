/*
 * Wraps one Lua interpreter per LuaState and ties its lifetime to the C++ references into it. The
 * constructor stores the owner's address in the Lua registry, so C functions holding a bare
 * lua_State can find their LuaState again, even from a coroutine. Scripts enter through RunChunk,
 * which turns load and run failures into ScriptError; require, dofile and loadfile go through the
 * published file loader once InstallLoader has run. LuaRef slots share the state's core. Dispose
 * nulls the core's pointer at once, making references inert, while closing the interpreter waits
 * until no call is in progress.
 */
#include "platform/lua/LuaState.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/engine/EngineLog.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/ScriptError.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaFileLoader.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/detail/StateImpl.h"

namespace citadel::lua {
namespace detail {
namespace {
// Registry key (its address) of the owning LuaState.
char kStateKey;
}  // namespace

StateImpl& ImplOf(lua_State* L) { return LuaState::From(L)->Impl(); }

// Once Dispose has nulled the core's pointer this does nothing: closing the state frees the
// registry, and the reference count was already reset to zero, so a decrement here would underflow
// it.
RefSlot::~RefSlot() {
    if (!core || !core->L || ref == LUA_NOREF) return;
    luaL_unref(core->L, LUA_REGISTRYINDEX, ref);
    --core->references;
}

// Active in debug builds alone, where an imbalance aborts the process; in other builds the
// arguments are merely consumed.
void CheckStackBalance(lua_State* L, int expectedTop, const char* where) {
#if defined(CITADEL_DEBUG_BUILD)
    if (lua_gettop(L) != expectedTop) {
        std::fprintf(stderr, "Lua stack out of balance after %s: top %d, expected %d\n", where, lua_gettop(L),
                     expectedTop);
        std::abort();
    }
#else
    (void)L;
    (void)expectedTop;
    (void)where;
#endif
}

std::int32_t NumberToInt32(double value) { return engine::FloatToInt32(value); }
std::int64_t NumberToInt64(double value) { return engine::FloatToInt64(value); }

}  // namespace detail

namespace {

// Both flags are process-wide and shared by every LuaState. OpenLibs hands over the trust flag's
// value at the moment it is called.
std::atomic<bool> g_printEnabled{true};
std::atomic<bool> g_trustedScripts{false};

// print(...) writes one line to the engine log, arguments separated by tabs.
int Print(lua_State* L) {
    // Returning before any conversion means a disabled print does not run __tostring metamethods
    // either.
    if (!g_printEnabled.load(std::memory_order_relaxed)) return 0;
    CheckCStack(L);  // a __tostring may print again
    const int n = lua_gettop(L);
    luaL_Buffer buffer;
    lua_getglobal(L, "tostring");
    luaL_buffinit(L, &buffer);
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1)) return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1) luaL_addchar(&buffer, '\t');
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // The text pointer belongs to the string still on the Lua stack, so it must be logged before
    // that string is popped. Passing the length keeps embedded zero bytes.
    engine::EngineLog::Log(std::string_view(text, length));
    return 0;
}

// Message handler of protected calls: the message with a stack traceback.
// A message that carries one already (an error of a nested call from C++
// into Lua, passed outwards) keeps the innermost one alone: adding one per
// level would make an error out of deep recursion grow with the square of
// its depth.
int Traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (message && std::strstr(message, "\nstack traceback:")) {
        lua_settop(L, 1);
        return 1;
    }
    if (!message) {
        // An error object whose __tostring gives a string is reported as that string, without a
        // traceback. Any other object falls through to a message naming its type.
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    // Level 1 starts the trace at the function that raised the error, leaving out this handler.
    luaL_traceback(L, L, message, 1);
    return 1;
}

// traceback(message, level) for the framework's own scripts, which keep it
// where scripts cannot reach it.
int ScriptTraceback(lua_State* L) {
    luaL_traceback(L, L, luaL_checkstring(L, 1), luaL_optint(L, 2, 1));
    return 1;
}

// True for nil, for a missing argument, and for a boxed native object whose pointer is no longer
// live. Such a box is still a non-nil value to Lua, so comparing it with nil would not reveal
// this.
int IsNull(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    detail::Box* box = detail::ToBox(L, 1);
    lua_pushboolean(L, box && !detail::LivePtr(*box));
    return 1;
}

// Copies the message before popping it, because the collector may free the Lua string once it is
// off the stack. A table or other non-string error object gets a fixed text instead.
std::string PopMessage(lua_State* L) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string message = text ? std::string(text, length) : std::string("(error object is not a string)");
    lua_pop(L, 1);
    return message;
}

// Ok leaves a compiled chunk on the stack; Missing and Failed both leave a message there, so
// callers must consume one value in every case.
enum class Load { Ok, Missing, Failed };

// Loads a script through the published loader: pushes the chunk, or a
// message when the file is missing or does not compile.
Load LoadThroughLoader(lua_State* L, std::string_view fileName) {
    LuaFileLoader* loader = LuaFileLoader::Instance();
    std::optional<std::string> bytes;
    if (loader) bytes = loader->ReadFile(fileName);
    if (!bytes) {
        lua_pushfstring(L, "cannot open %s", std::string(fileName).c_str());
        return Load::Missing;
    }
    // The leading '@' tells Lua the chunk name is a file name: "@a/b.lua" appears in errors as
    // a/b.lua:3: rather than as quoted source.
    std::string chunkName(1, '@');
    chunkName.append(fileName.data(), fileName.size());
    return LoadSourceText(L, *bytes, chunkName.c_str()) == 0 ? Load::Ok : Load::Failed;
}

// package.loaders entry: finds modules through the published loader. No C++
// object lives across the Lua error raised for a module that fails to compile.
int LoaderSearcher(lua_State* L) {
    const char* module = luaL_checkstring(L, 1);
    luaL_gsub(L, module, ".", "/");  // "a.b.c" is the file "a/b/c.lua"
    lua_pushliteral(L, ".lua");
    lua_concat(L, 2);
    // Kept as an absolute index, since the loader pushes a chunk or message above the file name.
    const int file = lua_gettop(L);
    switch (LoadThroughLoader(L, lua_tostring(L, file))) {
        case Load::Ok:
            return 1;
        case Load::Missing:
            // Returning a string instead of a function lets require try its next searcher and add
            // this line to its final error. A module that exists but does not compile raises an
            // error below, which ends the search.
            lua_pop(L, 1);
            lua_pushfstring(L, "\n\tno file '%s' in the script loader", lua_tostring(L, file));
            return 1;
        case Load::Failed:
            break;
    }
    return luaL_error(L, "error loading module '%s':\n\t%s", module, lua_tostring(L, -1));
}

int LoaderDofile(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    if (LoadThroughLoader(L, name) != Load::Ok) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    // The name stays at index 1 and the results sit above it. Called with just a name, a chunk
    // returning three values leaves a top of 4, so 3 is returned.
    return lua_gettop(L) - 1;
}

int LoaderLoadfile(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    if (LoadThroughLoader(L, name) != Load::Ok) {
        // Missing files and compile errors are returned as nil plus the message, as standard
        // loadfile does, instead of being raised.
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    return 1;
}

}  // namespace

LuaState::LuaState() : _core(std::make_shared<detail::StateCore>()), _impl(std::make_unique<detail::StateImpl>()) {
    lua_State* L = luaL_newstate();
    if (!L) throw ScriptError("cannot create a Lua state");
    _core->L = L;
    _core->owner = this;
    lua_pushlightuserdata(L, &detail::kStateKey);
    // The raw address is stored, so this object must stay at the same place in memory for as long
    // as the interpreter is open.
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);

    // A table with weak values: an entry here does not keep its object alive, so the collector can
    // still reclaim it.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    _impl->objects = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_pushcfunction(L, &Traceback);
    _impl->traceback = luaL_ref(L, LUA_REGISTRYINDEX);
    _core->traceback = _impl->traceback;
    ScriptWatch::Watch(L);
}

LuaState::~LuaState() {
    // Forces Dispose to close immediately. Deferring would leave the close to an object that is
    // about to vanish.
    _callDepth = 0;
    Dispose();
}

// Works in two stages: references are cut off first, then the interpreter is closed or the close
// is postponed while calls are running. Calling it again is harmless: it returns early after a
// finished close, and otherwise rechecks the call depth.
void LuaState::Dispose() {
    if (!_core->L && !_closePending) return;
    if (_core->L) {
        // References turn inert now, whether or not the close must wait.
        _pendingL = _core->L;
        _core->L = nullptr;
        _core->references = 0;
        _core->owner = nullptr;
    }
    if (_callDepth > 0) {
        _closePending = true;
        return;
    }
    Close();
}

void LuaState::Close() {
    _closePending = false;
    lua_State* L = _pendingL;
    // Cleared before lua_close, which runs __gc finalizers; a Dispose reached from one finds
    // nothing left to do. The old StateImpl is replaced afterwards, so it still exists while they
    // run.
    _pendingL = nullptr;
    if (L) lua_close(L);
    _impl = std::make_unique<detail::StateImpl>();
}

bool LuaState::IsDisposed() const { return _core->L == nullptr; }

lua_State* LuaState::L() const { return _core->L; }

// Yields null if the registry holds no owner. The registry is shared by all coroutines of a state,
// so any of its threads may be passed.
LuaState* LuaState::From(lua_State* L) {
    lua_pushlightuserdata(L, &detail::kStateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* state = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state;
}

std::size_t LuaState::ReferenceCount() const { return _core->references; }

// The core's address serves as the identity. Reference slots share ownership of the core, so the
// address cannot be reused while one of them still holds it.
const void* LuaState::Identity() const { return _core.get(); }

// Takes ownership. An idle state is destroyed when the pointer goes out of scope; a busy one is
// released and must outlive the calls still using it.
void LuaState::Retire(std::unique_ptr<LuaState> state) {
    if (!state) return;
    state->Dispose();
    if (state->_callDepth > 0) {
        state->_deleteWhenIdle = true;
        state.release();  // deleted by LeaveCall when the outermost call returns
    }
}

void LuaState::FinishDeferred() {
    if (_closePending) Close();
    // This has to stay the last step, as no member may be touched after the delete.
    if (_deleteWhenIdle) delete this;
}

void LuaState::OpenLibs() {
    lua_State* L = this->L();
    if (!L) return;
    OpenScriptLibraries(L, AreScriptsTrusted());
    // Set after the libraries are opened, so this print replaces the standard one.
    lua_pushcfunction(L, &Print);
    lua_setglobal(L, "print");
    lua_pushcfunction(L, &IsNull);
    lua_setglobal(L, "IsNull");
}

void LuaState::SetTrustedScripts(bool trusted) { g_trustedScripts = trusted; }
bool LuaState::AreScriptsTrusted() { return g_trustedScripts; }

namespace {
// The per-frame events. Handlers run over a snapshot, so one added during a
// pass runs from the next pass and one removed during a pass is skipped.
constexpr std::string_view kStartScript = R"lua(
local logError, rawTraceback = ...
local function traceback(message) return rawTraceback(tostring(message), 2) end
local function NewEvent(name)
  local handlers = {}
  local event = {}
  function event:Add(fn, owner)
    handlers[#handlers + 1] = { fn = fn, owner = owner }
  end
  function event:Remove(fn, owner)
    for i = 1, #handlers do
      local h = handlers[i]
      if h.fn == fn and h.owner == owner then
        h.removed = true
        table.remove(handlers, i)
        return true
      end
    end
    return false
  end
  function event:Count() return #handlers end
  return setmetatable(event, { __call = function(_, ...)
    local snapshot = {}
    for i = 1, #handlers do snapshot[i] = handlers[i] end
    for i = 1, #snapshot do
      local h = snapshot[i]
      if not h.removed then
        local ok, err
        if h.owner ~= nil then ok, err = xpcall(h.fn, traceback, h.owner, ...)
        else ok, err = xpcall(h.fn, traceback, ...) end
        if not ok then logError(name .. ": " .. tostring(err)) end
      end
    end
  end })
end
FrameEvent = NewEvent("FrameEvent")
LateFrameEvent = NewEvent("LateFrameEvent")
)lua";

int LogErrorLine(lua_State* L) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    engine::EngineLog::LogError(std::string_view(text, length));
    return 0;
}
}  // namespace

// The two C functions become the chunk's "..." and live on as locals, not globals. A snapshot
// shares its entry tables with the handler list, which is how a pass notices the removed flag. The
// script needs an xpcall that forwards extra arguments, as LuaJIT's does; plain Lua 5.1 drops
// them.
void LuaState::Start() {
    RunChunk([](lua_State* L) {
        const int status = luaL_loadbuffer(L, kStartScript.data(), kStartScript.size(), "=start");
        if (status != 0) return -1;
        lua_pushcfunction(L, &LogErrorLine);
        lua_pushcfunction(L, &ScriptTraceback);
        return 2;
    });
}

void LuaState::SetPrintEnabled(bool enabled) { g_printEnabled = enabled; }
bool LuaState::IsPrintEnabled() { return g_printEnabled; }

// Needs the package library to be open already for require to change; without it, just dofile and
// loadfile are replaced.
void LuaState::InstallLoader() {
    lua_State* L = this->L();
    if (!L) return;
    const int top = lua_gettop(L);
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        // Keep the preload searcher (built-in modules such as cjson), then ours.
        lua_getfield(L, -1, "loaders");
        if (lua_istable(L, -1)) {
            lua_rawgeti(L, -1, 1);
            // Builds a new two-entry list, so the standard searchers for Lua files and C libraries
            // on disk are dropped. The insert puts the new table below the preload searcher, ready
            // for rawseti to store that as entry 1.
            lua_newtable(L);
            lua_insert(L, -2);
            lua_rawseti(L, -2, 1);
            lua_pushcfunction(L, &LoaderSearcher);
            lua_rawseti(L, -2, 2);
            lua_setfield(L, -3, "loaders");
        }
    }
    lua_settop(L, top);
    lua_pushcfunction(L, &LoaderDofile);
    lua_setglobal(L, "dofile");
    lua_pushcfunction(L, &LoaderLoadfile);
    lua_setglobal(L, "loadfile");
    detail::CheckStackBalance(L, top, "InstallLoader");
}

// The load callback pushes a chunk followed by its arguments and returns the argument count, or
// leaves a message on top and returns a negative number. Results of the chunk are discarded.
void LuaState::RunChunk(const std::function<int(lua_State*)>& load) {
    lua_State* L = this->L();
    if (!L) return;
    // Declared before the restorer and therefore destroyed after it: the stack is reset while the
    // interpreter is still open, before a postponed close can happen.
    CallScope scope(this);
    const int top = lua_gettop(L);
    detail::TopRestorer restore(L, top);
    // The handler sits at top + 1, below the chunk. With a top of 3 in Start, the handler is at 4,
    // the chunk at 5 and its arguments at 6 and 7.
    lua_rawgeti(L, LUA_REGISTRYINDEX, _impl->traceback);
    const int nargs = load(L);
    if (nargs < 0) throw ScriptError(PopMessage(L));
    if (lua_pcall(L, nargs, 0, top + 1) != 0) throw ScriptError(PopMessage(L));
}

void LuaState::DoString(std::string_view code, std::string_view chunkName) {
    // The name is copied because a string_view need not end in a zero byte, which c_str()
    // guarantees.
    RunChunk([code, name = std::string(chunkName)](lua_State* L) {
        return LoadSourceText(L, code, name.c_str()) == 0 ? 0 : -1;
    });
}

void LuaState::DoFile(std::string_view fileName) {
    RunChunk([fileName](lua_State* L) { return LoadThroughLoader(L, fileName) == Load::Ok ? 0 : -1; });
}

// Walks the name one part at a time, keeping a single value on the stack. For "a.b" the first dot
// is at 1, so "a" is read from the globals; start becomes 2 and "b" is read from that table. A
// non-table on the way, or a nil at the end, gives an empty reference.
LuaRef LuaState::GetGlobal(std::string_view dottedName) {
    lua_State* L = this->L();
    if (!L || dottedName.empty()) return {};
    const int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = dottedName.find('.', start);
        const std::string_view part = dottedName.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (!lua_istable(L, -1)) {
            lua_settop(L, top);
            return {};
        }
        lua_pushlstring(L, part.data(), part.size());
        // Plain reads: a missing name must not run a script's __index.
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    LuaRef ref = LuaRef::FromStack(L, -1);
    lua_settop(L, top);
    return ref;
}

// A value that exists but is not a function counts as a miss. Nothing is logged for a disposed
// state.
LuaRef LuaState::GetFunction(std::string_view dottedName, bool logMiss) {
    LuaRef ref = GetGlobal(dottedName);
    if (ref.IsFunction()) return ref;
    if (logMiss && L()) engine::EngineLog::LogWarning("Lua function " + std::string(dottedName) + " not exists");
    return {};
}

// Leaves the value on the stack. A relative index works because its last use is the push that
// copies the value for luaL_ref.
LuaRef LuaRef::FromStack(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return {};
    LuaState* state = LuaState::From(L);
    if (!state || state->IsDisposed()) return {};
    auto core = state->Core();
    LuaRef ref;
    ref._slot = std::make_shared<detail::RefSlot>();
    ref._slot->type = lua_type(L, index);
    ref._slot->identity = lua_topointer(L, index);
    lua_pushvalue(L, index);
    // The slot is taken in the main state's registry (shared by its threads).
    ref._slot->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    ref._slot->core = std::move(core);
    // Balanced by the decrement in the RefSlot destructor, which runs when the last LuaRef sharing
    // the slot lets go.
    ++ref._slot->core->references;
    return ref;
}

bool LuaRef::IsAlive() const { return _slot && _slot->core && _slot->core->L && _slot->ref != LUA_NOREF; }

void LuaRef::DropDeadSlot() const {
    _slot.reset();  // the state is gone (or the reference empty): drop it
}

// Pushes exactly one value, nil for a dead reference, so argument counts stay right. L must belong
// to the state that created the reference, because the slot number means nothing in another
// registry.
void LuaRef::Push(lua_State* L) const {
    if (IsAlive()) lua_rawgeti(L, LUA_REGISTRYINDEX, _slot->ref);
    else lua_pushnil(L);
}

// Reserves room for the arguments plus LUA_MINSTACK spare slots, since pushing does not grow the
// Lua stack by itself.
void LuaRef::EnsureStack(lua_State* L, int nargs) {
    if (!lua_checkstack(L, nargs + LUA_MINSTACK)) throw ScriptError("Lua stack overflow");
    if (CStackNearlyFull()) throw ScriptError("C stack overflow");
}

void LuaRef::ThrowCallError(lua_State* L, int top) {
    // Taken before the stack is cut back to top, which would discard the message.
    std::string message = PopMessage(L);
    lua_settop(L, top);
    throw ScriptError(message);
}

}  // namespace citadel::lua

#include "platform/lua/LuaSandbox.h"

#include <luajit.h>
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace citadel::lua {
namespace {

// Room left below the guard's limit for what runs after its last check: the
// error's unwinding and the message handler's traceback.
constexpr std::size_t kStackReserve = 512 * 1024;
// A main thread without a stack limit is measured as if it had this one.
constexpr std::size_t kLargestStackMeasured = 64u * 1024 * 1024;

struct StackBounds {
    std::uintptr_t top = 0;   // the stack grows down from here
    std::size_t usable = 0;   // bytes below `top` the guard lets scripts use
};

StackBounds MeasureThisThread() {
    StackBounds bounds;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return bounds;
    void* low = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0 && size > 0) {
        bounds.top = reinterpret_cast<std::uintptr_t>(low) + size;
        size = std::min(size, kLargestStackMeasured);
        bounds.usable = size - std::min(kStackReserve, size / 4);
    }
    pthread_attr_destroy(&attr);
    return bounds;
}

// Coroutines resumed inside coroutines: few frames of C stack each, but an
// error raised at the bottom of a deep nest grows by a position at every
// level on its way out, so the nesting is bounded like Lua's own C calls.
constexpr int kMaxNestedResumes = 200;
thread_local int t_nestedResumes = 0;

int Guard(lua_State* L) {
    CheckCStack(L, 2);  // the error's place is the script calling the wrapper
    return 0;
}

// Calls upvalue 1 (coroutine.resume, or a function of coroutine.wrap) with
// the arguments, counting the nesting; upvalue 2 says whether the first
// argument must be a coroutine (resume's own check, under resume's name).
int NestedResume(lua_State* L) {
    if (lua_toboolean(L, lua_upvalueindex(2))) luaL_argcheck(L, lua_type(L, 1) == LUA_TTHREAD, 1, "coroutine expected");
    CheckCStack(L);
    if (t_nestedResumes >= kMaxNestedResumes) return luaL_error(L, "C stack overflow");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    ++t_nestedResumes;
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    --t_nestedResumes;
    if (status != 0) return lua_error(L);
    return lua_gettop(L);
}

int CountResumes(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 2);
    lua_pushcclosure(L, &NestedResume, 2);
    return 1;
}

int IsCFunction(lua_State* L) {
    lua_pushboolean(L, lua_iscfunction(L, 1));
    return 1;
}

// Every library function that calls back into Lua from C goes through the
// guard first. The original is tail-called, so that argument errors keep
// the script's own line and name, and module still sees its caller.
constexpr std::string_view kGuardScript = R"lua(
local guard, countResumes = ...
local function Guarded(f)
  return function(...) guard() return f(...) end
end
string.gsub = Guarded(string.gsub)
string.format = Guarded(string.format)
table.sort = Guarded(table.sort)
os.time = Guarded(os.time)
require = Guarded(require)
module = Guarded(module)
coroutine.resume = countResumes(coroutine.resume, true)
local wrap = coroutine.wrap
coroutine.wrap = function(f) return countResumes(wrap(f), false) end
)lua";

// Limits of the sandbox on functions scripts keep: the framework's own C
// functions keep their environments, and the collector cannot be stopped or
// retuned (a stopped collector grows memory without bound).
constexpr std::string_view kLimitScript = R"lua(
local isCFunction = ...
local setfenv0 = setfenv
setfenv = function(f, env)
  if isCFunction(f) then
    error("bad argument #1 to 'setfenv' (the environment of a C function cannot be changed)", 2)
  end
  return setfenv0(f, env)
end
local collect = collectgarbage
local OPTIONS = { collect = true, count = true, step = true, restart = true }
collectgarbage = function(option, ...)
  if option ~= nil and not OPTIONS[option] then
    error("bad argument #1 to 'collectgarbage' (option '" .. tostring(option) .. "' is not available to scripts)", 2)
  end
  return collect(option, ...)
end
)lua";

void RunSetupScript(lua_State* L, std::string_view script, const char* name,
                    std::initializer_list<lua_CFunction> arguments) {
    if (luaL_loadbuffer(L, script.data(), script.size(), name) != 0) lua_error(L);
    for (const lua_CFunction argument : arguments) lua_pushcfunction(L, argument);
    lua_call(L, static_cast<int>(arguments.size()), 0);
}

// load(chunk [, chunkname [, mode [, env]]]): a string, or a function
// returning the pieces of one. Source text only, whatever `mode` says.
int Load(lua_State* L) {
    CheckCStack(L);
    std::size_t length = 0;
    const char* text = nullptr;
    const char* name = nullptr;
    if (lua_type(L, 1) == LUA_TSTRING) {
        text = lua_tolstring(L, 1, &length);
        name = luaL_optstring(L, 2, text);
    } else {
        luaL_checktype(L, 1, LUA_TFUNCTION);
        name = luaL_optstring(L, 2, "=(load)");
        luaL_Buffer pieces;
        luaL_buffinit(L, &pieces);
        for (;;) {
            lua_pushvalue(L, 1);
            lua_call(L, 0, 1);
            if (lua_isnil(L, -1) || (lua_type(L, -1) == LUA_TSTRING && lua_objlen(L, -1) == 0)) {
                lua_pop(L, 1);
                break;
            }
            if (lua_type(L, -1) != LUA_TSTRING) return luaL_error(L, "reader function must return a string");
            luaL_addvalue(&pieces);
        }
        luaL_pushresult(&pieces);
        text = lua_tolstring(L, -1, &length);
    }
    if (LoadSourceText(L, std::string_view(text, length), name) != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (lua_istable(L, 4)) {
        lua_pushvalue(L, 4);
        lua_setfenv(L, -2);
    }
    return 1;
}

// loadstring(text [, chunkname]).
int LoadString(lua_State* L) {
    luaL_checktype(L, 1, LUA_TSTRING);
    lua_settop(L, 2);
    return Load(L);
}

void SetField(lua_State* L, const char* table, const char* field) {
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, field);
    }
    lua_pop(L, 1);
}

void OpenLibrary(lua_State* L, const char* name, lua_CFunction open) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// os keeps only the clock and the calendar.
void TrimOs(lua_State* L) {
    lua_getglobal(L, LUA_OSLIBNAME);
    for (const char* name : {"execute", "exit", "getenv", "remove", "rename", "setlocale", "tmpname"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

// package keeps loaded, preload, seeall and the preload searcher; the file
// and C searchers, loadlib and the search paths go. The script loader adds
// its own searcher (LuaState::InstallLoader).
void TrimPackage(lua_State* L) {
    lua_getglobal(L, LUA_LOADLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_pushnil(L);
    lua_setfield(L, -2, "cpath");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "path");
    lua_getfield(L, -1, "loaders");
    lua_newtable(L);
    lua_rawgeti(L, -2, 1);
    lua_rawseti(L, -2, 1);
    lua_setfield(L, -3, "loaders");
    lua_pop(L, 2);
}

void OpenSandboxed(lua_State* L) {
    static const luaL_Reg kLibs[] = {
        {"", luaopen_base},
        {LUA_LOADLIBNAME, luaopen_package},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_OSLIBNAME, luaopen_os},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
        {LUA_BITLIBNAME, luaopen_bit},
    };
    for (const luaL_Reg& lib : kLibs) OpenLibrary(L, lib.name, lib.func);
    // Without the jit library the compiler never starts; say so anyway.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    SetField(L, LUA_STRLIBNAME, "dump");
    TrimOs(L);
    TrimPackage(L);
    // The base versions read the file system; InstallLoader puts the
    // loader's in their place.
    lua_pushnil(L);
    lua_setglobal(L, "dofile");
    lua_pushnil(L);
    lua_setglobal(L, "loadfile");
    RunSetupScript(L, kLimitScript, "=sandbox", {&IsCFunction});
}

void OpenTrusted(lua_State* L) {
    static const luaL_Reg kLibs[] = {
        {"", luaopen_base},          {LUA_LOADLIBNAME, luaopen_package}, {LUA_TABLIBNAME, luaopen_table},
        {LUA_IOLIBNAME, luaopen_io}, {LUA_OSLIBNAME, luaopen_os},        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math}, {LUA_DBLIBNAME, luaopen_debug}, {LUA_BITLIBNAME, luaopen_bit},
        {LUA_JITLIBNAME, luaopen_jit},
    };
    for (const luaL_Reg& lib : kLibs) OpenLibrary(L, lib.name, lib.func);
}

}  // namespace

void OpenScriptLibraries(lua_State* L, bool trusted) {
    if (trusted) OpenTrusted(L);
    else OpenSandboxed(L);
    lua_pushcfunction(L, &Load);
    lua_setglobal(L, "load");
    lua_pushcfunction(L, &LoadString);
    lua_setglobal(L, "loadstring");
    RunSetupScript(L, kGuardScript, "=guard", {&Guard, &CountResumes});
}

bool IsBytecode(std::string_view chunk) {
    if (chunk.substr(0, 3) == "\xEF\xBB\xBF") chunk.remove_prefix(3);
    if (!chunk.empty() && chunk.front() == '#') {
        const std::size_t end = chunk.find_first_of("\r\n");
        if (end == std::string_view::npos) return false;
        // One line end: "\n", "\r", "\r\n" or "\n\r".
        const bool pair = end + 1 < chunk.size() && chunk[end + 1] != chunk[end] &&
                          (chunk[end + 1] == '\r' || chunk[end + 1] == '\n');
        chunk.remove_prefix(end + (pair ? 2 : 1));
    }
    return !chunk.empty() && chunk.front() == LUA_SIGNATURE[0];
}

int LoadSourceText(lua_State* L, std::string_view text, const char* chunkName) {
    if (IsBytecode(text)) {
        // Only a file's or a given name: a default name is the chunk itself.
        const bool named = chunkName[0] == '@' || chunkName[0] == '=';
        lua_pushfstring(L, "%s%sbytecode chunks are refused, scripts load as Lua source text only",
                        named ? chunkName + 1 : "", named ? ": " : "");
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbufferx(L, text.data(), text.size(), chunkName, "t");
}

bool CStackNearlyFull() {
    thread_local const StackBounds bounds = MeasureThisThread();
    if (bounds.top == 0) return false;
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return here < bounds.top && bounds.top - here > bounds.usable;
}

void CheckCStack(lua_State* L, int level) {
    if (!CStackNearlyFull()) return;
    luaL_where(L, level);
    lua_pushliteral(L, "C stack overflow");
    lua_concat(L, 2);
    lua_error(L);
}

}  // namespace citadel::lua

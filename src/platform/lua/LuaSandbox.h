// What a script can reach. Scripts arrive in downloaded bundles, so a state
// opens, by default, only what runs inside the framework: the Lua 5.1 base
// library (without file access), string (without dump), table, math,
// coroutine, bit and os.time/clock/date/difftime. There is no io, no debug,
// no jit control, no ffi, no C modules (package.loadlib, the C searchers) and
// no file searcher: modules come through the script loader only
// (LuaState::InstallLoader). The JIT compiler is off, so that the count hook
// of ScriptWatch sees every loop.
//
// Trusted scripts (a developer's own machine) get the full standard set back:
// io, os, debug, jit with the compiler on, package.loadlib.
//
// In both modes:
// - chunks are Lua source text only: load, loadstring, the loader's dofile,
//   loadfile and require refuse bytecode with an error, because malformed
//   bytecode is not checked by the VM;
// - library functions that call back into Lua from C (string.gsub,
//   string.format, table.sort, os.time, require, module, print, load with a
//   reader, coroutine.resume and the functions of coroutine.wrap) check the C
//   stack first, and coroutines nest at most 200 deep: a recursion through
//   them ends in the Lua error "C stack overflow" instead of running the
//   process out of stack. Recursion inside the VM (metamethods, pcall,
//   tostring) ends in Lua's own "stack overflow".
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <string_view>

namespace citadel::lua {

// Opens the libraries above into the fresh state `L`, with `print` and the
// load functions left for the caller to set (print is the bridge's).
void OpenScriptLibraries(lua_State* L, bool trusted);

// Whether `chunk` is precompiled bytecode, looked at as the compiler does
// (after a UTF-8 byte-order mark and a first line starting with '#').
bool IsBytecode(std::string_view chunk);

// Compiles Lua source text like luaL_loadbuffer: 0 with the function pushed,
// or an error status with the message pushed. Bytecode is refused.
int LoadSourceText(lua_State* L, std::string_view text, const char* chunkName);

// Whether the C stack of the calling thread is so full that calling into Lua
// again could overflow it.
bool CStackNearlyFull();
// Raises the Lua error "C stack overflow" when CStackNearlyFull(), placed at
// the function `level` calls up (1: the caller of the running C function).
void CheckCStack(lua_State* L, int level = 1);

}  // namespace citadel::lua

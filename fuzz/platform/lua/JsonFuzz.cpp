// Arbitrary text through the scripts' cjson.decode (scripts decode what the
// network hands them): it either raises a Lua error or gives a value, what
// that value encodes to decodes again, and the stack is left as it was found.
#include <cstddef>
#include <cstdint>

#include "platform/lua/LuaJson.h"
#include "platform/lua/LuaState.h"

namespace {
citadel::lua::LuaState& State() {
    static citadel::lua::LuaState* state = [] {
        auto* s = new citadel::lua::LuaState();  // lives for the fuzzing run
        s->OpenLibs();
        citadel::lua::OpenJson(*s);
        s->DoString("cjson = require 'cjson'\n"
                    "function roundtrip(text)\n"
                    "  local ok, value = pcall(cjson.decode, text)\n"
                    "  if not ok then return end\n"
                    "  local encoded, text2 = pcall(cjson.encode, value)\n"
                    "  if encoded then assert(pcall(cjson.decode, text2)) end\n"
                    "end");
        return s;
    }();
    return *state;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lua_State* L = State().L();
    const int top = lua_gettop(L);
    lua_getglobal(L, "roundtrip");
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 0, 0) != 0) __builtin_trap();  // only the round trip of a decoded value may fail
    if (lua_gettop(L) != top) __builtin_trap();
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}

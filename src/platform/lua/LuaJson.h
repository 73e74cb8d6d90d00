// The scripts' JSON library, module "cjson":
//   cjson.encode(value) -> text    tables with keys 1..n are arrays, others
//                                  objects (number keys become strings); an
//                                  empty table is "{}"; cjson.null is null
//   cjson.decode(text)  -> value   objects and arrays become tables, null
//                                  becomes cjson.null, numbers are doubles
// Both raise a Lua error on input they cannot represent: functions,
// userdata, NaN and infinities, excessively sparse arrays, nesting deeper
// than 1000, malformed text.
#pragma once

#include <lua.hpp>

namespace citadel::lua {

class LuaState;

// Makes `require "cjson"` give the library in `state`.
void OpenJson(LuaState& state);

// The library's table, pushed (lua_CFunction form, for package.preload).
int OpenJsonModule(lua_State* L);

}  // namespace citadel::lua

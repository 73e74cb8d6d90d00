// Calls by name at run time, over what the binder registered for scripts and
// nothing else: an instance operation, a static function or a property of a
// bound class, found by its name and the exact run-time types of the values
// passed.
//
// The run-time type of a Lua value (scripts have only doubles): a number
// that is whole and within the 32-bit range is a 32-bit integer; any other
// number, NaN and the infinities included, is a double; a boolean is a
// boolean, a string a string, a bound object its own class (not a base).
// nil has no type. Tables, functions and other values match no parameter.
// A function is found only when its declared parameters are exactly those
// types in order: no conversions, no defaults, no ranking.
//
// Each call leaves the stack as it found it, apart from the results it says
// it pushed. Errors the called function raises propagate as Lua errors.
#pragma once

#include <lua.hpp>

#include <optional>
#include <string_view>

#include "platform/lua/LuaBind.h"

namespace citadel::lua {

// The run-time type of the value at `index`; nullopt for nil (or none).
std::optional<detail::ParamType> RuntimeTypeOf(lua_State* L, int index);

// The values of an array table as a call would pass them.
struct ArgumentRange {
    int first = 0;  // stack index of the first value
    int count = 0;
};

// Calls the instance operation `name` of the live bound object at `object`
// with the arguments, when the object's class has one taking exactly their
// types. Pushes its results and returns their number; -1 (nothing pushed)
// when there is none. Throws ScriptError when an argument is nil.
int CallMethodExact(lua_State* L, int object, std::string_view name, ArgumentRange args);

// The same for a static function of the bound class whose class table is at
// `classTable`.
int CallStaticExact(lua_State* L, int classTable, std::string_view name, ArgumentRange args);

// Pushes the class table of the bound class named `name`: a dotted path from
// the global table ("GameFramework.AssetManager"), or else the plain name of
// a bound class ("AssetManager"). False (nothing pushed) when none is bound.
bool PushBoundClassTable(lua_State* L, std::string_view name);

// True when the value at `index` is the class table of a bound class.
bool IsBoundClassTable(lua_State* L, int index);

// Pushes the value of the instance property (or field) `name` of the bound
// object at `object` and returns true; false (nothing pushed) when its class
// has no such property.
bool GetPropertyByName(lua_State* L, int object, std::string_view name);
// Writes the value at `value` into that property; false when the class has
// no writable property of that name.
bool SetPropertyByName(lua_State* L, int object, std::string_view name, int value);

}  // namespace citadel::lua

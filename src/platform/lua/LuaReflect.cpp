/*
 * Resolves a name to a registered overload or property accessor and calls it over the Lua stack.
 * Method and static calls each push a class table and hand over to CallFromTable, which types the
 * arguments, picks the overload declared with exactly those types and runs it through a C closure.
 * Property access takes a function from the class's getters or setters table instead. Entry points
 * make stack indices absolute first, since the helpers push values before using them.
 */
#include "platform/lua/LuaReflect.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/ScriptError.h"
#include "platform/lua/detail/StateImpl.h"

namespace citadel::lua {
namespace {

using detail::ClassInfo;
using detail::FunctionSet;
using detail::Overload;
using detail::ParamKind;
using detail::ParamType;

void PushRef(lua_State* L, int ref) { lua_rawgeti(L, LUA_REGISTRYINDEX, ref); }

// Both bounds are inclusive: 2147483647 and 3.0 pass, 2147483648 and 3.5 do not.
bool IsInt32(double value) {
    return std::isfinite(value) && std::floor(value) == value &&
           value >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
           value <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}

std::vector<ParamType> TypesOf(lua_State* L, ArgumentRange args) {
    std::vector<ParamType> types;
    types.reserve(static_cast<std::size_t>(args.count));
    for (int i = 0; i < args.count; ++i) {
        std::optional<ParamType> type = RuntimeTypeOf(L, args.first + i);
        if (!type) throw ScriptError("argument " + std::to_string(i + 1) + " is nil: a null value has no type");
        types.push_back(*type);
    }
    return types;
}

// Overloads without a declared parameter list are skipped. The vectors must agree in length, order
// and type, and the first match wins.
const Overload* FindExact(const FunctionSet& set, const std::vector<ParamType>& types) {
    for (const Overload& o : set.overloads)
        if (o.declared && *o.declared == types) return &o;
    return nullptr;
}

// The one overload, called as though scripts had called it: upvalue 1 is the
// overload. Guarded as every thunk is.
int OverloadTrampoline(lua_State* L) {
    const auto* o = static_cast<const Overload*>(lua_touserdata(L, lua_upvalueindex(1)));
    try {
        return o->invoke(L, o->fn.get());
    } catch (const std::exception& error) {
        detail::PushErrorMessage(L, error.what());
    }
    // Raised after the catch block has ended, so the exception object is already destroyed when
    // lua_error leaves without returning.
    return lua_error(L);
}

// Looks `name` up in the table at the top of the stack (popped) and calls
// the overload of the wanted kind taking exactly the arguments' types.
int CallFromTable(lua_State* L, std::string_view name, bool method, int object, ArgumentRange args) {
    // Typing comes before the lookup, so a nil argument throws even when the class has no function
    // of this name.
    const std::vector<ParamType> types = TypesOf(L, args);
    lua_pushlstring(L, name.data(), name.size());
    // The raw read ignores metatables: only entries stored in this very table are found.
    lua_rawget(L, -2);
    const FunctionSet* set = detail::FunctionSetOf(L, -1);
    lua_pop(L, 2);
    if (!set || set->raw || set->site.method != method) return -1;
    const Overload* overload = FindExact(*set, types);
    if (!overload) return -1;
    // Taken after the table and the looked-up value are popped. With a top of 5, a call leaving
    // two results ends at 7 and returns 2.
    const int base = lua_gettop(L);
    luaL_checkstack(L, args.count + 2, "reflected call");
    lua_pushlightuserdata(L, const_cast<Overload*>(overload));
    lua_pushcclosure(L, &OverloadTrampoline, 1);
    // The object goes in as the first argument, ahead of the caller's values, and is counted in
    // the lua_call below.
    if (method) lua_pushvalue(L, object);
    for (int i = 0; i < args.count; ++i) lua_pushvalue(L, args.first + i);
    lua_call(L, args.count + (method ? 1 : 0), LUA_MULTRET);
    return lua_gettop(L) - base;
}

ClassInfo* LiveClassOf(lua_State* L, int object) {
    detail::Box* box = detail::ToBox(L, object);
    if (!box || !detail::LivePtr(*box)) return nullptr;
    return box->cls;
}

// Positive and pseudo-indices stay as they are; with a top of 5, -1 becomes 5.
int Absolute(lua_State* L, int index) { return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1; }

ArgumentRange AbsoluteRange(lua_State* L, ArgumentRange args) {
    // An empty range has no first value, so its index is left alone.
    if (args.count > 0) args.first = Absolute(L, args.first);
    return args;
}

// Pushes the getter or setter `name` of the live object at `object`'s class
// (`table` picks which); false, nothing pushed, when there is none.
bool PushAccessor(lua_State* L, int object, std::string_view name, int ClassInfo::*table) {
    ClassInfo* cls = LiveClassOf(L, object);
    if (!cls) return false;
    PushRef(L, cls->*table);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, -2);
    // Drops the accessor table from under the result, leaving one value to return or pop.
    lua_remove(L, -2);
    if (!lua_isnil(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

}  // namespace

std::optional<ParamType> RuntimeTypeOf(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TNIL:
        case LUA_TNONE: return std::nullopt;
        case LUA_TBOOLEAN: return ParamType{ParamKind::Bool};
        case LUA_TSTRING: return ParamType{ParamKind::String};
        case LUA_TNUMBER:
            // The switch goes by the actual Lua type, so the string "10" never gets here and stays
            // a String.
            return ParamType{IsInt32(lua_tonumber(L, index)) ? ParamKind::Int32 : ParamKind::Double};
        case LUA_TUSERDATA:
            // A destroyed object is typed Other, not nil: it matches no overload but does not
            // raise the nil-argument error.
            if (detail::Box* box = detail::ToBox(L, index); box && box->cls && detail::LivePtr(*box))
                return ParamType{ParamKind::Object, box->cls->id};
            return ParamType{ParamKind::Other};
        default: return ParamType{ParamKind::Other};
    }
}

int CallMethodExact(lua_State* L, int object, std::string_view name, ArgumentRange args) {
    object = Absolute(L, object);
    args = AbsoluteRange(L, args);
    ClassInfo* cls = LiveClassOf(L, object);
    if (!cls) return -1;
    PushRef(L, cls->classTable);
    return CallFromTable(L, name, true, object, args);
}

int CallStaticExact(lua_State* L, int classTable, std::string_view name, ArgumentRange args) {
    classTable = Absolute(L, classTable);
    args = AbsoluteRange(L, args);
    if (!IsBoundClassTable(L, classTable)) return -1;
    lua_pushvalue(L, classTable);
    return CallFromTable(L, name, false, 0, args);
}

bool IsBoundClassTable(lua_State* L, int index) {
    if (!lua_istable(L, index)) return false;
    index = Absolute(L, index);
    for (const auto& cls : detail::ImplOf(L).classes) {
        PushRef(L, cls->classTable);
        // Compares by identity without running an __eq metamethod. `index` had to be absolute
        // because the class table was just pushed.
        const bool same = lua_rawequal(L, -1, index) != 0;
        lua_pop(L, 1);
        if (same) return true;
    }
    return false;
}

bool PushBoundClassTable(lua_State* L, std::string_view name) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    // One value stays on the stack, replaced at each step. For "A.B", `start` goes 0, 2, 4 and the
    // loop ends past size 3; a step that yields no table ends it early.
    while (start <= name.size() && lua_istable(L, -1)) {
        std::size_t dot = name.find('.', start);
        if (dot == std::string_view::npos) dot = name.size();
        const std::string_view part = name.substr(start, dot - start);
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        lua_remove(L, -2);
        start = dot + 1;
    }
    if (IsBoundClassTable(L, -1)) return true;
    lua_pop(L, 1);
    // The path led to no bound class, so the whole name is compared with the registered class
    // names.
    for (const auto& cls : detail::ImplOf(L).classes) {
        if (cls->name != name) continue;
        PushRef(L, cls->classTable);
        return true;
    }
    return false;
}

bool GetPropertyByName(lua_State* L, int object, std::string_view name) {
    object = Absolute(L, object);
    // Also false when the value is not a bound object or its object has been destroyed.
    if (!PushAccessor(L, object, name, &ClassInfo::getters)) return false;
    lua_pushvalue(L, object);
    lua_call(L, 1, 1);
    return true;
}

bool SetPropertyByName(lua_State* L, int object, std::string_view name, int value) {
    object = Absolute(L, object);
    // Must precede PushAccessor, whose pushed setter would shift a relative index onto another
    // value.
    value = Absolute(L, value);
    if (!PushAccessor(L, object, name, &ClassInfo::setters)) return false;
    lua_pushvalue(L, object);
    lua_pushvalue(L, value);
    lua_call(L, 2, 0);
    return true;
}

}  // namespace citadel::lua

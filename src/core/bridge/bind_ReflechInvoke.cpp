/*
 * Binds ReflechInvoke to Lua, with hand-written functions for the calls made by name, whose
 * argument types are known only at run time. CallMethod and CallStaticMethod spread a parameter
 * table onto the stack, call through the reflection helpers and keep the first result in the
 * bridge's ResultTemp, so the script gets only a success flag and reads the result from there.
 * GetProperty and SetProperty leave ResultTemp alone.
 */
#include <algorithm>

#include "core/bridge/ReflechInvoke.h"
#include "core/bridge/detail/Bindings.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/ScriptError.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaCallback.h"
#include "platform/lua/LuaReflect.h"

namespace citadel::core {
namespace {

using GameFramework::ReflechInvoke;
using lua::ArgumentRange;

// Returned as an ordinary string, so a property that holds this very text looks the same as a
// missing one.
constexpr const char* kPropertyNotFound = "GetProperty_Not_Find";

ReflechInvoke& Self(lua_State* L) { return *lua::detail::GetObject<ReflechInvoke>(L, 1, false); }

std::string TextArg(lua_State* L, int index) { return lua::Stack<std::string>::Get(L, index); }

// Bounds the keys HighestIndex accepts, and with them how many stack slots SpreadArray asks for.
constexpr int kMaxParameters = 64;

// The largest positive whole key of the table at `index`, so a nil inside
// the array is seen (and refused) rather than ending it early.
int HighestIndex(lua_State* L, int index) {
    int highest = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // Drops the value and keeps the key, which lua_next needs to find the next entry. The
        // table index must be absolute, since the stack grows during the walk.
        lua_pop(L, 1);
        if (lua_type(L, -1) != LUA_TNUMBER) continue;
        const lua_Number key = lua_tonumber(L, -1);
        // The range is tested before the cast, so the cast cannot overflow. Keys such as 0, -1 or
        // 2.5 are passed over, while 65 raises the error.
        if (key >= 1 && key <= kMaxParameters && key == static_cast<int>(key))
            highest = std::max(highest, static_cast<int>(key));
        else if (key > kMaxParameters)
            throw ScriptError("too many parameters (at most " + std::to_string(kMaxParameters) + ")");
    }
    return highest;
}

// The values of the array at `index` (nil: none) pushed onto the stack.
ArgumentRange SpreadArray(lua_State* L, int index) {
    // The range starts at the next free slot: with four arguments on the stack, three values land
    // in slots 5, 6 and 7.
    ArgumentRange range{lua_gettop(L) + 1, 0};
    if (lua_isnoneornil(L, index)) return range;
    if (!lua_istable(L, index)) lua::ThrowArgError(L, index, "table");
    const int count = HighestIndex(L, index);
    luaL_checkstack(L, count + 4, "parameters");
    // A gap is pushed as nil: a table with only keys 1 and 3 gives a count of 3 with nil in the
    // middle.
    for (int i = 1; i <= count; ++i) lua_rawgeti(L, index, i);
    range.count = count;
    return range;
}

// Keeps the first of `results` values at the top as ResultTemp.
void KeepResult(lua_State* L, ReflechInvoke& self, int results) {
    // Counted from the top, -results is the first result: with three results it is slot -3. A call
    // without results empties ResultTemp, so no older value lingers.
    self.ResultTemp = results > 0 ? lua::LuaRef::FromStack(L, -results) : lua::LuaRef();
}

// bridge:CallMethod(obj, method, parameters) -> bool
int CallMethod(lua_State* L) {
    ReflechInvoke& self = Self(L);
    const std::string method = TextArg(L, 3);
    const ArgumentRange args = SpreadArray(L, 4);
    const int results = lua::CallMethodExact(L, 2, method, args);
    // Zero results still count as success. A negative count means no call was made, and ResultTemp
    // keeps its earlier value.
    if (results >= 0) KeepResult(L, self, results);
    lua_pushboolean(L, results >= 0);
    return 1;
}

// bridge:CallStaticMethod(calssName, method, parameters, assemblyName) -> bool
int CallStaticMethod(lua_State* L) {
    ReflechInvoke& self = Self(L);
    const std::string className = TextArg(L, 2);
    const std::string method = TextArg(L, 3);
    const std::string assembly = lua_isnoneornil(L, 5) ? std::string() : TextArg(L, 5);
    // Assembly "GameFramework" and class "ReflechInvoke" give "GameFramework.ReflechInvoke", the
    // form in which classes are registered.
    const std::string qualified = assembly.empty() ? className : assembly + "." + className;
    // An unknown class raises an error, while an unknown method is only logged and gives false.
    // The class table goes on the stack before the parameters, so that these stay together above
    // it.
    if (!lua::PushBoundClassTable(L, qualified)) throw ScriptError("CallStaticMethod: no class named " + qualified);
    const int classTable = lua_gettop(L);
    const ArgumentRange args = SpreadArray(L, 4);
    const int results = lua::CallStaticExact(L, classTable, method, args);
    if (results < 0) {
        engine::EngineLog::LogError(className + " not find mothod : " + method + "   parameNum " +
                                    std::to_string(args.count));
        lua_pushboolean(L, 0);
        return 1;
    }
    KeepResult(L, self, results);
    lua_pushboolean(L, 1);
    return 1;
}

// bridge:GetProperty(obj, property) -> value, or "GetProperty_Not_Find"
int GetProperty(lua_State* L) {
    Self(L);
    if (!lua::GetPropertyByName(L, 2, TextArg(L, 3))) lua_pushstring(L, kPropertyNotFound);
    return 1;
}

// bridge:SetProperty(obj, property, value) -> bool
int SetProperty(lua_State* L) {
    Self(L);
    // Fixes the stack at four slots: a value left out becomes nil, and extra arguments are
    // dropped.
    lua_settop(L, 4);
    lua_pushboolean(L, lua::SetPropertyByName(L, 2, TextArg(L, 3), 4));
    return 1;
}

}  // namespace

void Bind_ReflechInvoke(lua::LuaState& state) {
    using namespace citadel::lua;
    // GetBundleVersion is static in C++; the lambda takes an unused bridge so that scripts can
    // call it on the instance like the other methods.
    Namespace(state, "GameFramework")
        .Class<ReflechInvoke>("ReflechInvoke")
        .Function("Init", &ReflechInvoke::Init)
        .StaticProperty("Instance", [] { return ReflechInvoke::Instance(); })
        .Field("ResultTemp", &ReflechInvoke::ResultTemp)
        .Method("EventCallback", &ReflechInvoke::EventCallback)
        .Method("SetEventCallback", &ReflechInvoke::SetEventCallback)
        .Method("CallPlatformMethod", &ReflechInvoke::CallPlatformMethod)
        .Method("GetTextureByStr", &ReflechInvoke::GetTextureByStr)
        .Method("GetSdkInitSuccess", &ReflechInvoke::GetSdkInitSuccess)
        .Method("GetBundleVersion", [](const ReflechInvoke&) { return ReflechInvoke::GetBundleVersion(); })
        .Raw("CallMethod", &CallMethod)
        .Raw("CallStaticMethod", &CallStaticMethod)
        .Raw("GetProperty", &GetProperty)
        .Raw("SetProperty", &SetProperty);
}

}  // namespace citadel::core

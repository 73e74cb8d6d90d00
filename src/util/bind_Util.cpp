/*
 * Exposes the functions of Util to Lua scripts as one class registered on the given state. Typed
 * functions go in directly or through a small lambda that settles which overload or argument count
 * is meant. Three conversions handle the Lua stack themselves, because their result depends on the
 * argument's Lua type, and Random chooses an integer or float range from the values of its bounds.
 * Position, rotation and scale shortcuts that take a Target pass through ForTargets, which
 * registers each for both kinds of target.
 */
#include <cmath>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UIPanel.h"
#include "util/Util.h"
#include "util/detail/Bindings.h"

namespace citadel::util {
namespace {

using citadel::engine::Component;
using citadel::engine::GameObject;
using citadel::engine::Transform;
using citadel::engine::Vector3;

// The conversions take "any value": a number and a text convert by
// different rules, so they look at the Lua type rather than let a numeric
// text pass as a number. nil converts to 0, booleans to 0 and 1.
int Int(lua_State* L) {
    switch (lua_type(L, 1)) {
        case LUA_TNUMBER: lua_pushinteger(L, Util::Int(lua_tonumber(L, 1))); break;
        case LUA_TBOOLEAN: lua_pushinteger(L, lua_toboolean(L, 1)); break;
        // LUA_TNONE is a call with no argument at all and LUA_TNIL an explicit nil; both give 0,
        // so a bare call is not an error.
        case LUA_TNONE:
        case LUA_TNIL: lua_pushinteger(L, 0); break;
        default: lua_pushinteger(L, Util::Int(lua::detail::CheckString(L, 1)));
    }
    // Lua reads the return value as the number of results on the stack, so each branch above must
    // push exactly one value.
    return 1;
}

int Float(lua_State* L) {
    switch (lua_type(L, 1)) {
        case LUA_TNUMBER: lua_pushnumber(L, static_cast<lua_Number>(Util::Float(lua_tonumber(L, 1)))); break;
        case LUA_TBOOLEAN: lua_pushnumber(L, lua_toboolean(L, 1)); break;
        case LUA_TNONE:
        case LUA_TNIL: lua_pushnumber(L, 0); break;
        default: lua_pushnumber(L, static_cast<lua_Number>(Util::Float(lua::detail::CheckString(L, 1))));
    }
    return 1;
}

// Has only a number path and a text path: nil and booleans go to CheckString here instead of
// getting the fixed values that Int and Float give them.
int Long(lua_State* L) {
    const std::int64_t value = lua_type(L, 1) == LUA_TNUMBER ? Util::Long(lua_tonumber(L, 1))
                                                             : Util::Long(lua::detail::CheckString(L, 1));
    // Scripts receive a lua_Number, a double in a standard Lua build, so whole values beyond 2^53
    // lose their low digits: 9007199254740993 arrives as 9007199254740992.
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
}

// Guards the int32 casts in Random, since casting an out-of-range double to an integer is
// undefined. 7.0 passes; 7.5, 3e9, infinity and NaN fail. The limit is symmetric, so -2147483648
// fails too.
bool IsWhole(double v) { return std::isfinite(v) && std::floor(v) == v && std::fabs(v) <= 2147483647.0; }

// Lua has one number type: whole bounds pick the integer range (max
// exclusive), any fraction the float range (both inclusive).
double Random(double min, double max) {
    // Random(1, 10) takes the integer branch and yields 1 to 9. Random(0, 1) does too, which
    // leaves 0 as the sole result, because 1 and 1.0 look alike here. Random(0, 1.5) goes to the
    // float range, as one fraction is enough to switch.
    if (IsWhole(min) && IsWhole(max))
        return Util::Random(static_cast<std::int32_t>(min), static_cast<std::int32_t>(max));
    return static_cast<double>(Util::Random(static_cast<float>(min), static_cast<float>(max)));
}

// A shortcut whose target is a scene object or a component: one overload
// for each, so scripts may pass either (or nil).
template <class R, class... A>
void ForTargets(lua::ClassBuilder<Util>& util, std::string_view name, R (*op)(Util::Target, A...)) {
    // op is captured by value because the lambda is called long after this function has returned.
    util.Function(name, [op](GameObject* target, A... args) { return op(target, args...); });
    util.Function(name, [op](Component* target, A... args) { return op(target, args...); });
}

}  // namespace

void Bind_Util(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace global(state, "");
    auto util = global.Class<Util>("Util");
    // Raw takes functions that read and push on the Lua stack themselves, Function takes typed
    // callables. Int, Float, Long and Random name the wrappers above, not the members of Util.
    util.Constructor<>()
        .Function("GetKey", &Util::GetKey)
        .Function("HasKey", &Util::HasKey)
        .Function("GetInt", [](std::string_view key, int defalt) { return Util::GetInt(key, defalt); })
        .Function("GetInt", [](std::string_view key) { return Util::GetInt(key); })
        .Function("SetInt", &Util::SetInt)
        .Function("GetString", &Util::GetString)
        .Function("SetString", &Util::SetString)
        .Function("GetFloat", [](std::string_view key, float value) { return Util::GetFloat(key, value); })
        .Function("GetFloat", [](std::string_view key) { return Util::GetFloat(key); })
        .Function("SetFloat", &Util::SetFloat)
        .Function("RemoveData", &Util::RemoveData)
        .Raw("Int", &Int)
        .Raw("Float", &Float)
        .Raw("Long", &Long)
        .Function("Random", &Random)
        .Function("Uid", &Util::Uid)
        .Function("GetTime", &Util::GetTime)
        .Function("GetCurrTime", &Util::GetCurrTime)
        .Function("Md5Sum", &Util::Md5Sum)
        .Function("ClearMemory", &Util::ClearMemory)
        .StaticProperty("NetAvailable", &Util::NetAvailable)
        .StaticProperty("IsWifi", &Util::IsWifi);
    // The template arguments are the return type and then the parameters after the target.
    // Spelling them out tells the compiler which overload a name such as SetPos refers to.
    ForTargets<void, float, float, float>(util, "SetRotation", &Util::SetRotation);
    ForTargets<void, float, float, float>(util, "SetLocalRotation", &Util::SetLocalRotation);
    ForTargets<void, float, float, float>(util, "SetLocalScale", &Util::SetLocalScale);
    // Together with the next line this makes four SetPos registrations: a GameObject or Component
    // target, each with one Vector3 or three floats.
    ForTargets<void, Vector3>(util, "SetPos", &Util::SetPos);
    ForTargets<void, float, float, float>(util, "SetPos", &Util::SetPos);
    ForTargets<float>(util, "GetPosX", &Util::GetPosX);
    ForTargets<float>(util, "GetPosY", &Util::GetPosY);
    ForTargets<float>(util, "GetPosZ", &Util::GetPosZ);
    ForTargets<void, Vector3>(util, "SetLocalPos", &Util::SetLocalPos);
    ForTargets<void, float, float, float>(util, "SetLocalPos", &Util::SetLocalPos);
    ForTargets<float>(util, "GetLocalPosX", &Util::GetLocalPosX);
    ForTargets<float>(util, "GetLocalPosY", &Util::GetLocalPosY);
    ForTargets<float>(util, "GetLocalPosZ", &Util::GetLocalPosZ);
    util.Function("SetTrsTranslate", &Util::SetTrsTranslate)
        .Function("RecursiveSetLayer", [](GameObject* obj, int layer) { Util::RecursiveSetLayer(obj, layer); })
        .Function("RecursiveSetLayer", [](GameObject* obj, GameObject* parent) { Util::RecursiveSetLayer(obj, parent); })
        .Function("GetNodePath", &Util::GetNodePath)
        .Function("SetAreaMeshRenderer", &Util::SetAreaMeshRenderer)
        .Function("SetAreaSkinnedMeshRenderer", &Util::SetAreaSkinnedMeshRenderer)
        .Function("SetAreaParticleSystem", &Util::SetAreaParticleSystem)
        .Function("AddComponent", &Util::AddComponent)
        .Function("UIScreenSize", &Util::UIScreenSize)
        .Function("GetClipArea", &Util::GetClipArea)
        .Function("ReqForbidConfig", [](const std::string& url) { Util::ReqForbidConfig(url); })
        .Function("ReqForbidConfig", [](const std::string& url, int index) { Util::ReqForbidConfig(url, index); })
        .Function("IsForbidConfigInit", [] { return Util::IsForbidConfigInit(); })
        .Function("IsForbidConfigInit", [](int index) { return Util::IsForbidConfigInit(index); })
        .Function("IsStringForbid", [](const std::string& str) { return Util::IsStringForbid(str); })
        .Function("IsStringForbid", [](const std::string& str, int index) { return Util::IsStringForbid(str, index); })
        .Function("ReqSensitiveConfig", &Util::ReqSensitiveConfig)
        .Function("InitSensitiveString", &Util::InitSensitiveString)
        .Function("IsSensitiveConfigInit", &Util::IsSensitiveConfigInit)
        .Function("ReplaceSensitiveString", &Util::ReplaceSensitiveString);
}

}  // namespace citadel::util

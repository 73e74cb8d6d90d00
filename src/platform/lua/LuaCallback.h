// Lua functions as citadel::Callback<Args...>. Two wrappers of one Lua
// function of one state compare equal (target = the state, key = the
// function), so a script can remove the function it added. A wrapper whose
// state is disposed does nothing; a Lua error inside the function comes out
// of the call as citadel::ScriptError (callback lists log it and go on).
#pragma once

#include <cstdint>

#include "platform/engine/Callback.h"
#include "platform/lua/LuaState.h"

namespace citadel::lua {

// An empty callback when `fn` is not a live function.
template <class... Args>
Callback<Args...> ToCallback(LuaRef fn) {
    if (!fn.IsFunction()) return {};
    const void* target = fn.StateIdentity();
    const auto key = reinterpret_cast<std::uintptr_t>(fn.Identity());
    return Callback<Args...>::FromIdentity([fn = std::move(fn)](Args... args) { fn.Call(args...); }, target,
                                           key);
}

template <class... Args>
struct Stack<Callback<Args...>> {
    static Callback<Args...> Get(lua_State* L, int index) {
        if (lua_isnoneornil(L, index)) return {};
        if (lua_type(L, index) != LUA_TFUNCTION) ThrowArgError(L, index, "function");
        return ToCallback<Args...>(LuaRef::FromStack(L, index));
    }
    static bool Is(lua_State* L, int index) {
        return lua_isnoneornil(L, index) || lua_type(L, index) == LUA_TFUNCTION;
    }
};

}  // namespace citadel::lua

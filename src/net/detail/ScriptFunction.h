// A script function wrapped into one of the folder's callback types, with
// the identity of the Lua function (two wrappers of one function compare
// equal, so removal finds what was added). `call(fn, args...)` makes the Lua
// call; once the state is disposed the wrapper does nothing.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/lua/LuaState.h"

namespace GameFramework::Net::detail {

template <class CallbackType, class Call>
CallbackType WrapScriptFunction(citadel::lua::LuaRef fn, Call call) {
    if (!fn.IsFunction()) return {};
    const void* target = fn.StateIdentity();
    const auto key = reinterpret_cast<std::uintptr_t>(fn.Identity());
    return CallbackType::FromIdentity(
        [fn = std::move(fn), call = std::move(call)](auto&&... args) { call(fn, args...); }, target, key);
}

}  // namespace GameFramework::Net::detail

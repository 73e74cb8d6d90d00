// How UI components call a global, possibly dotted, script function by name
// (the tutorial and trigger hooks of clicks and presses). The Lua host
// installs the call at start-up; until then, and whenever the call finds no
// client or no function, nothing happens. Main thread only.
#pragma once

#include <functional>
#include <string_view>

#include "platform/lua/LuaState.h"
#include "platform/lua/LuaValue.h"

namespace Core::Common {

class UIScriptCall {
public:
    using Call = std::function<void(std::string_view funcName, citadel::lua::LuaValue arg)>;

    // Replaces the call; an empty one turns the hooks off.
    static void Set(Call call);
    // Calls `funcName` with `arg` through the installed call.
    static void Invoke(std::string_view funcName, citadel::lua::LuaValue arg);
};

}  // namespace Core::Common

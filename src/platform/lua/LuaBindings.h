// The list of class bindings a new script state receives. Each framework
// folder adds its bind_<Class> functions once at start-up (see
// docs/lua-binding.md); the client base runs the whole list on every state
// it creates, in the order the bindings were added.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace citadel::lua {

class LuaState;

class LuaBindings {
public:
    using BindFunction = void (*)(LuaState&);

    // Adds `bind` under `name` (the class's script name, for listings). A
    // name added again is ignored, so registering twice is harmless.
    static void Add(std::string_view name, BindFunction bind);
    // Runs every added binding on `state`. A binding that throws stops the
    // list; the exception propagates (a broken binding is a programming error).
    static void BindAll(LuaState& state);
    // The names added so far, in order.
    static std::vector<std::string> Names();
    // Forgets every binding (tests).
    static void Clear();
};

}  // namespace citadel::lua

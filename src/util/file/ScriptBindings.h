// Makes Core.FileTool visible to every script state created from now on,
// with every path a script passes confined to the client's folders.
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace citadel::util {

void RegisterFileToolBindings();

void Bind_FileTool(lua::LuaState& state);

}  // namespace citadel::util

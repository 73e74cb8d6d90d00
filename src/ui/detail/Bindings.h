// The script bindings of the ui folder, one per class (bind_<Class>.cpp),
// registered together by RegisterUIFrameworkBindings.
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace Core::Utilities {
void Bind_UIUtil(citadel::lua::LuaState& state);
}

namespace Core::Common {
void Bind_LuaBehaviour(citadel::lua::LuaState& state);
}

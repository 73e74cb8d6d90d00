// Adds the localization folder's script bindings to the list every new Lua
// state receives (see platform/lua/LuaBindings.h). Called once by the Lua host.
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace citadel::localization {

void RegisterLocalizationBindings();

void Bind_LocalizeMgr(lua::LuaState& state);
void Bind_Translation(lua::LuaState& state);
void Bind_UILocalize(lua::LuaState& state);
void Bind_LcLabel(lua::LuaState& state);

}  // namespace citadel::localization

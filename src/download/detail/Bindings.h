// The download folder's class bindings (bind_<Class>.cpp beside each class).
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace GameFramework::detail {

void Bind_DownloadSettings(citadel::lua::LuaState& state);
void Bind_WebLoader(citadel::lua::LuaState& state);
void Bind_DownLoadFile(citadel::lua::LuaState& state);
void Bind_MultiDownloader(citadel::lua::LuaState& state);

}  // namespace GameFramework::detail

// The script bindings of the assets folder, one per class (bind_<Class>.cpp),
// registered together by RegisterAssetsBindings.
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace citadel::assets {

void Bind_AssetConst(lua::LuaState& state);
void Bind_Asset(lua::LuaState& state);
void Bind_Bundle(lua::LuaState& state);
void Bind_BundleCfg(lua::LuaState& state);
void Bind_BundleInfo(lua::LuaState& state);
void Bind_BundleManager(lua::LuaState& state);
void Bind_AssetManager(lua::LuaState& state);
void Bind_SceneCite(lua::LuaState& state);
void Bind_SoundManager(lua::LuaState& state);

}  // namespace citadel::assets

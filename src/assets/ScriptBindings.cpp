/*
 * Pairs binding names with the functions that carry them out. Only function addresses are handed
 * over, so no Lua state is needed here; each function gets its LuaState as an argument when it is
 * run.
 */
#include "assets/ScriptBindings.h"

#include "assets/detail/Bindings.h"
#include "platform/lua/LuaBindings.h"

void citadel::assets::RegisterAssetsBindings() {
    using citadel::lua::LuaBindings;
    LuaBindings::Add("AssetConst", &Bind_AssetConst);
    LuaBindings::Add("GameFramework.Asset", &Bind_Asset);
    LuaBindings::Add("GameFramework.Bundle", &Bind_Bundle);
    LuaBindings::Add("GameFramework.BundleCfg", &Bind_BundleCfg);
    LuaBindings::Add("GameFramework.BundleInfo", &Bind_BundleInfo);
    LuaBindings::Add("GameFramework.BundleManager", &Bind_BundleManager);
    LuaBindings::Add("GameFramework.AssetManager", &Bind_AssetManager);
    LuaBindings::Add("GameFramework.SceneCite", &Bind_SceneCite);
    LuaBindings::Add("Common.Asset.SoundManager", &Bind_SoundManager);
}

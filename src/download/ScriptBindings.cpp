/*
 * Gives LuaBindings four entries, each pairing a dotted name under GameFramework with the address
 * of the detail function that binds the class.
 */
#include "download/ScriptBindings.h"

#include "download/detail/Bindings.h"
#include "platform/lua/LuaBindings.h"

void GameFramework::RegisterDownloadBindings() {
    using citadel::lua::LuaBindings;
    LuaBindings::Add("GameFramework.DownloadSettings", &detail::Bind_DownloadSettings);
    LuaBindings::Add("GameFramework.WebLoader", &detail::Bind_WebLoader);
    LuaBindings::Add("GameFramework.DownLoadFile", &detail::Bind_DownLoadFile);
    LuaBindings::Add("GameFramework.MultiDownloader", &detail::Bind_MultiDownloader);
}

#include "localization/ScriptBindings.h"

#include "platform/lua/LuaBindings.h"

void citadel::localization::RegisterLocalizationBindings() {
    using citadel::lua::LuaBindings;
    LuaBindings::Add("GameFramework.LocalizeMgr", &Bind_LocalizeMgr);
    LuaBindings::Add("GameFramework.Translation", &Bind_Translation);
}

/*
 * Makes the localization classes reachable from Lua: one call hands over a bind function per
 * script class and registers the component types by short name.
 */
#include "localization/ScriptBindings.h"

#include "localization/LcLabel.h"
#include "localization/UILocalize.h"
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBindings.h"

void citadel::localization::RegisterLocalizationBindings() {
    using citadel::lua::LuaBindings;
    LuaBindings::Add("GameFramework.LocalizeMgr", &Bind_LocalizeMgr);
    LuaBindings::Add("GameFramework.Translation", &Bind_Translation);
    LuaBindings::Add("GameFramework.UILocalize", &Bind_UILocalize);
    LuaBindings::Add("GameFramework.LcLabel", &Bind_LcLabel);
    engine::GameObject::RegisterComponentType<GameFramework::UILocalize>("UILocalize");
    engine::GameObject::RegisterComponentType<GameFramework::LcLabel>("LcLabel");
    // LcSprite and LcTexture get a component name but no bind function, as they add no members
    // beyond cloning.
    engine::GameObject::RegisterComponentType<GameFramework::LcSprite>("LcSprite");
    engine::GameObject::RegisterComponentType<GameFramework::LcTexture>("LcTexture");
}

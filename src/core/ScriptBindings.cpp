#include "core/ScriptBindings.h"

#include "core/detail/Bindings.h"
#include "platform/lua/LuaBindings.h"

void citadel::core::RegisterCoreBindings() {
    using citadel::lua::LuaBindings;
    LuaBindings::Add("GameConfig", &Bind_GameConfig);
    LuaBindings::Add("GameFramework.GameLoop", &Bind_GameLoop);
    LuaBindings::Add("Common.Utils.Tick", &Bind_Tick);
    LuaBindings::Add("GameLaunch", &Bind_GameLaunch);
    LuaBindings::Add("GameFramework.ReflechInvoke", &Bind_ReflechInvoke);
    LuaBindings::Add("Core.Utilities.LocalNotification", &Bind_LocalNotification);
}

#include "core/ScriptBindings.h"

#include "core/detail/Bindings.h"
#include "core/runtime/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"

void citadel::core::RegisterCoreBindings() {
    using citadel::lua::LuaBindings;
    RegisterCoreRuntimeBindings();
    LuaBindings::Add("GameLaunch", &Bind_GameLaunch);
    LuaBindings::Add("GameFramework.ReflechInvoke", &Bind_ReflechInvoke);
    LuaBindings::Add("Core.Utilities.LocalNotification", &Bind_LocalNotification);
}

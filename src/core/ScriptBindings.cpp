#include "core/ScriptBindings.h"

#include "core/detail/Bindings.h"
#include "core/runtime/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"

void citadel::core::RegisterCoreBindings() {
    RegisterCoreRuntimeBindings();
    citadel::lua::LuaBindings::Add("GameLaunch", &Bind_GameLaunch);
}

/*
 * Registers the bind functions of GameConfig, GameLoop and Tick with LuaBindings, each under its
 * namespace-qualified class name.
 */
#include "core/runtime/ScriptBindings.h"

#include "core/runtime/detail/Bindings.h"
#include "platform/lua/LuaBindings.h"

void citadel::core::RegisterCoreRuntimeBindings() {
    using citadel::lua::LuaBindings;
    LuaBindings::Add("GameConfig", &Bind_GameConfig);
    LuaBindings::Add("GameFramework.GameLoop", &Bind_GameLoop);
    LuaBindings::Add("Common.Utils.Tick", &Bind_Tick);
}

/*
 * Passes Bind_Tween itself to the Lua bindings, registered as "Tween".
 */
#include "platform/tween/bindings/ScriptBindings.h"

#include "platform/lua/LuaBindings.h"
#include "platform/tween/bindings/detail/Bindings.h"

void citadel::tween::RegisterTweenBindings() { citadel::lua::LuaBindings::Add("Tween", &Bind_Tween); }

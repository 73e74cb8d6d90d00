/*
 * Hands Bind_Tween to the Lua bindings under the name "Tween".
 */
#include "platform/tween/ScriptBindings.h"

#include "platform/lua/LuaBindings.h"
#include "platform/tween/detail/Bindings.h"

void citadel::tween::RegisterTweenBindings() { citadel::lua::LuaBindings::Add("Tween", &Bind_Tween); }

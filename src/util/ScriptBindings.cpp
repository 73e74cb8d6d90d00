/*
 * Queues the four binding functions by script name with LuaBindings, which needs this call before
 * a script state is created.
 */
#include "util/ScriptBindings.h"

#include "platform/lua/LuaBindings.h"
#include "util/detail/Bindings.h"

void citadel::util::RegisterUtilBindings() {
    using citadel::lua::LuaBindings;
    LuaBindings::Add("Util", &Bind_Util);
    LuaBindings::Add("Core.Utilities.OSUtil", &Bind_OSUtil);
    LuaBindings::Add("Common.Utils.GameUtility", &Bind_GameUtility);
    LuaBindings::Add("LuaTween", &Bind_LuaTween);
}

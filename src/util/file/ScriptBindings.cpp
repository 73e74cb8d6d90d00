/*
 * Hands the file tool's binding function to LuaBindings under the name Core.FileTool.
 */
#include "util/file/ScriptBindings.h"

#include "platform/lua/LuaBindings.h"

void citadel::util::RegisterFileToolBindings() { citadel::lua::LuaBindings::Add("Core.FileTool", &Bind_FileTool); }

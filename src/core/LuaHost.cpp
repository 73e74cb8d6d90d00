#include "core/LuaHost.h"

#include <string>

#include "core/GameConfig.h"
#include "core/LaunchSequence.h"
#include "core/LuaClientExtend.h"
#include "core/LuaFileUtilsExtend.h"
#include "platform/engine/ScriptError.h"
#include "platform/lua/LuaState.h"

namespace GameFramework {

void LuaHost::Join() {
    RegisterScriptBindings();
    GameConfig::SetScriptLogSwitch(citadel::Callback<bool>(&citadel::lua::LuaState::SetPrintEnabled));
    LaunchSequence::Register(LaunchStage::LuaEngine, "InitLuaEngine", [](const LaunchContext&) { InitLuaEngine(); });
    LaunchSequence::Register(LaunchStage::LaunchLua, "LaunchLua", [](const LaunchContext&) { LaunchLua(); });
    LaunchSequence::RegisterQuit("LuaClientExtend.DisposeLuaClient", [] { LuaClientExtend::DisposeLuaClient(); });
}

void LuaHost::InitLuaEngine() {
    LuaFileUtilsExtend::Init();
    LuaFileUtilsExtend* loader = LuaFileUtilsExtend::Instance();
    if (!loader) throw citadel::ScriptError("another script file loader is published");
    loader->AddLuaFolder(std::string(kLaunchFolder));
    LuaClientExtend::CreateLuaClient();
    if (!LuaClientExtend::Instance()) throw citadel::ScriptError("the Lua client could not be created");
}

void LuaHost::LaunchLua() {
    LuaClientExtend* client = LuaClientExtend::Instance();
    if (!client) throw citadel::ScriptError("no Lua client");
    client->StartMain(kLaunchFile, kLaunchFunction);
}

}  // namespace GameFramework

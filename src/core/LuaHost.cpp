/*
 * Connects the scripts with the rest of the client. Join only installs hooks and registers steps;
 * the loader and the client come into being when the LuaEngine stage runs InitLuaEngine, and
 * LaunchLua then starts the launch script on that client. The sound, UI and camera hooks go
 * through LuaClientExtend::CallLuaFunction, which does nothing without a published client, so they
 * can be installed before there is one.
 */
#include "core/LuaHost.h"

#include <string>

#include "assets/BundleManager.h"
#include "assets/SoundManager.h"
#include "characters/CameraZoom.h"
#include "core/LuaClientExtend.h"
#include "core/LuaFileUtilsExtend.h"
#include "core/runtime/GameConfig.h"
#include "core/runtime/LaunchSequence.h"
#include "platform/engine/Application.h"
#include "platform/engine/ScriptError.h"
#include "platform/lua/LuaState.h"
#include "ui/UIScriptCall.h"

namespace GameFramework {

namespace {
// Script bundles come from the bundle manager: one reference per folder,
// given back with immediate unloading when the loader is disposed.
LuaFileUtilsExtend::BundleSource BundleManagerSource() {
    return {
        [](const std::string& path) -> std::shared_ptr<citadel::lua::ScriptBundle> {
            BundleInfoPtr info = BundleManager::LoadBundle(path);
            // Null here means the load failed, and ScriptsOf also returns null for a null bundle,
            // so both cases reach AddLuaFolder as one.
            return info ? LuaFileUtilsExtend::ScriptsOf(info->GetBundle()) : nullptr;
        },
        [](const std::string& path) { BundleManager::ReleaseBundle(path, 1, true); },
    };
}
}  // namespace

void LuaHost::Join() {
    LuaFileUtilsExtend::SetBundleSource(BundleManagerSource());
    RegisterScriptBindings();
    GameConfig::SetScriptLogSwitch(citadel::Callback<bool>(&citadel::lua::LuaState::SetPrintEnabled));
    Common::Asset::SoundManager::SetScriptCall([](std::string_view funcName, std::string_view arg) {
        LuaClientExtend::CallLuaFunction(funcName, LuaClientExtend::Value(arg));
    });
    Core::Common::UIScriptCall::Set([](std::string_view funcName, citadel::lua::LuaValue arg) {
        LuaClientExtend::CallLuaFunction(funcName, std::move(arg));
    });
    CameraZoom::SetScriptCall([](std::string_view funcName) { LuaClientExtend::CallLuaFunction(funcName); });
    LaunchSequence::Register(LaunchStage::LuaEngine, "InitLuaEngine", [](const LaunchContext&) { InitLuaEngine(); });
    LaunchSequence::Register(LaunchStage::LaunchLua, "LaunchLua", [](const LaunchContext&) { LaunchLua(); });
    LaunchSequence::RegisterQuit("LuaClientExtend.DisposeLuaClient", [] { LuaClientExtend::DisposeLuaClient(); });
}

// The order matters: the root is set before scripts can be read, and the loader is published and
// given its folder before the client is created, because the client's InitLoader throws when it
// finds no loader.
void LuaHost::InitLuaEngine() {
    // In development mode scripts are loose files of the content folder.
    LuaFileUtilsExtend::SetDevelopmentRoot(citadel::engine::Application::dataFolder());
    LuaFileUtilsExtend::Init();
    LuaFileUtilsExtend* loader = LuaFileUtilsExtend::Instance();
    // Init leaves a loader that is already published in place; if that one is of another type,
    // Instance() is null and start-up stops here.
    if (!loader) throw citadel::ScriptError("another script file loader is published");
    loader->AddLuaFolder(std::string(kLaunchFolder));
    LuaClientExtend::CreateLuaClient();
    if (!LuaClientExtend::Instance()) throw citadel::ScriptError("the Lua client could not be created");
}

void LuaHost::LaunchLua() {
    LuaClientExtend* client = LuaClientExtend::Instance();
    // Throws instead of returning quietly, so that the launch sequence counts a missing client as
    // a failed step.
    if (!client) throw citadel::ScriptError("no Lua client");
    client->StartMain(kLaunchFile, kLaunchFunction);
}

}  // namespace GameFramework

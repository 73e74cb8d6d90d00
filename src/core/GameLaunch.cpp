#include "core/GameLaunch.h"

#include <array>
#include <exception>
#include <string_view>

#include "assets/AssetConst.h"
#include "core/GameConfig.h"
#include "core/GameLoop.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/Screen.h"
#include "util/FileTool.h"
#include "util/Util.h"

using citadel::engine::Application;
using citadel::engine::EngineLog;
using citadel::engine::GameObject;

namespace {

citadel::engine::Handle<GameLaunch> g_instance;

// The launch sequence, in its fixed order. Each service that joins the
// client adds its one line at its place; the places not yet taken are:
//    1  drop the pending restart (the staged restart)
//    2  BundleCfg::Init(GameConfig::instance()->StreamingBundleVersion())
//    3  BundleCfg::SetStreamingBundle("Lua/Launch", true)
//    5  LogHelp::Init()
//    6  ReflechInvoke::Init()
//    7  ApplicationEventHandler::Init()
//    8  SceneCite::Init()
//    9  AssetManager::CreateInstance(GameConfig::instance()->useLocalAssets)
//   10  LocalizeMgr::Init()
//   11  InitLuaEngine(): the Lua file loader, the folder "Lua/Launch", the Lua client
//   12  LaunchLua(reStart): run "Launch.lua" and call its global "GameStart"
// The services of steps 4-7, 9 and 10 are made once and survive a restart;
// steps 2, 3, 8, 11 and 12 run again in full.
struct LaunchStep {
    std::string_view name;
    void (*run)(GameLaunch& launch, bool reStart);
};

const std::array kLaunchSteps = {
    // 4: before the services that register per-frame work with the hub.
    LaunchStep{"GameLoop.Init", [](GameLaunch&, bool) { GameFramework::GameLoop::Init(); }},
};

}  // namespace

GameLaunch* GameLaunch::Instance() { return g_instance.Get(); }

GameLaunch* GameLaunch::Create() {
    return GameObject::Create("GameLaunch")->AddComponent<GameLaunch>();
}

void GameLaunch::Awake() {
    g_instance = this;
    DontDestroyOnLoad(this);
    if (GameObject* setting = GameObject::Find("Setting")) DontDestroyOnLoad(setting);
    gameObject()->SetHideFlags(citadel::engine::HideFlags::HideInHierarchy);
}

void GameLaunch::Start() {
    _startupRan = true;
    if (Application::platform() == citadel::engine::RuntimePlatform::Android ||
        Application::platform() == citadel::engine::RuntimePlatform::IPhonePlayer) {
        citadel::engine::Screen::SetSleepTimeout(citadel::engine::SleepTimeout::NeverSleep);
    }
    const std::optional<int> appVer = CheckNewApp();
    if (!appVer) return _FailStartup("the application version number cannot be read");
    AssetConst::InitPath(*appVer);
    StartGame(false);
}

bool GameLaunch::StartGame(bool reStart) {
    for (const LaunchStep& step : kLaunchSteps) {
        try {
            step.run(*this, reStart);
        } catch (const std::exception& e) {
            _FailStartup(std::string(step.name) + " failed: " + e.what());
            return false;
        } catch (...) {
            _FailStartup(std::string(step.name) + " failed");
            return false;
        }
    }
    return true;
}

std::optional<int> GameLaunch::CheckNewApp() {
    GameConfig* config = GameConfig::instance();
    if (!config) {
        EngineLog::LogError("GameLaunch.CheckNewApp: no GameConfig");
        return std::nullopt;
    }
    const int stored = Util::GetInt("_appVer", -1);
    const auto parts = GameConfig::SplitVersion(config->version);
    const std::optional<int> current =
        parts.size() >= 2 ? citadel::engine::ParseInt32(parts[1]) : std::nullopt;
    if (!current) {
        EngineLog::LogError("GameLaunch.CheckNewApp: version \"" + config->version +
                            "\" has no decimal second part");
        return std::nullopt;
    }
    if (stored == *current) return current;

    config->isNewApp = true;
    const bool deleted = Core::FileTool::DeleteDirectory(AssetConst::GetCacheURI(stored), true);
    EngineLog::LogError(std::string("new app clear ") + citadel::engine::BoolText(deleted));
    Util::SetInt("_appVer", *current);
    const std::string cache = AssetConst::GetCacheURI(*current);
    if (!Core::FileTool::IsExistDirectory(cache)) Core::FileTool::CreateDirectory(cache);
    return current;
}

void GameLaunch::_FailStartup(const std::string& why) {
    _startupFailed = true;
    EngineLog::Write(citadel::engine::LogKind::Exception, "GameLaunch: start-up stopped: " + why);
}

/*
 * Brings the client up from steps that services register by name and stage. JoinServices fills the
 * launch sequence; Start then checks the application version, runs the ContentPaths stage alone
 * and goes on to StartGame, which runs the stages from BundleCatalogue to LaunchLua. Both go
 * through _RunStages, which stops at the first step that throws. A restart comes in again at
 * StartGame, so it repeats neither the version check nor the asset paths. JoinServices has to run
 * before Start, or its steps are not there to be run.
 */
#include "core/GameLaunch.h"

#include <exception>

#include "assets/AssetConst.h"
#include "assets/AssetManager.h"
#include "assets/BundleCfg.h"
#include "assets/BundleLoader.h"
#include "assets/BundleManager.h"
#include "assets/SceneCite.h"
#include "core/ApplicationEventHandler.h"
#include "core/LuaFileUtilsExtend.h"
#include "core/LuaHost.h"
#include "core/bridge/ReflechInvoke.h"
#include "core/runtime/GameConfig.h"
#include "core/runtime/GameLoop.h"
#include "core/runtime/LaunchSequence.h"
#include "diagnostics/reporting/LogHelp.h"
#include "localization/LocalizeMgr.h"
#include "net/TcpGameClientForLua.h"
#include "platform/bundle/BundleCache.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ScriptError.h"
#include "util/Util.h"
#include "util/file/FileTool.h"

using citadel::engine::Application;
using citadel::engine::EngineLog;
using citadel::engine::GameObject;

namespace {

// Filled in by Awake and read by Instance() through the handle on each call, so no raw pointer to
// the component is kept here.
citadel::engine::Handle<GameLaunch> g_instance;

// The settings key of the last application version seen on this device.
constexpr std::string_view kAppVersionKey = "_appVer";

bool IsPhone() {
    const auto platform = Application::platform();
    return platform == citadel::engine::DevicePlatform::Android ||
           platform == citadel::engine::DevicePlatform::IPhone;
}

// What the configuration hands to the content services when it is created:
// the asset constants' switches (the key replaces the constants' own
// default even when empty) and the bundle loaders' addresses.
void TakeContentSwitches(GameConfig& config) {
    // Bound by reference, so the assignments below change the loaders' own configuration and not a
    // copy of it.
    auto& loaders = GameFramework::BundleLoader::Config();
    loaders.remoteBundleUrl = config.remoteBundleUrl;
    loaders.remoteBundleUrl_backup = config.remoteBundleUrl_backup;
    loaders.isExamine = config.isExamine;
    AssetConst::appSplit = config.uasAppSplit;
    AssetConst::IOS_Assets_ChangeSize = config.useChangeSize;
    AssetConst::IOS_Assets_ChangeName = config.useChangeName;
    AssetConst::IOS_Assets_UseXXtea = config.useXXtea;
    AssetConst::XXTeaKeyStr() = config.xxTeaKeyStr;
}
// One named callback, so that Remove and Add in JoinServices are given the same value.
const citadel::Callback<GameConfig&> kTakeContentSwitches{&TakeContentSwitches};

}  // namespace

GameLaunch* GameLaunch::Instance() { return g_instance.Get(); }

GameLaunch* GameLaunch::Create() { return GameObject::Create("GameLaunch")->AddComponent<GameLaunch>(); }

// One line per service, at its stage. A service that joins the client adds
// its line here (or registers its own steps from a function called here).
void GameLaunch::JoinServices() {
    // Removing first keeps a repeated call from listing the callback twice.
    GameConfig::createListeners().Remove(kTakeContentSwitches);
    GameConfig::createListeners().Add(kTakeContentSwitches);
    // The only stage registered here that StartGame leaves out. The path depends on the number
    // CheckNewApp returned, which reaches the step through the context.
    LaunchSequence::Register(LaunchStage::ContentPaths, "AssetConst.InitPath",
                             [](const LaunchContext& c) { AssetConst::InitPath(c.appVersion); });
    LaunchSequence::Register(LaunchStage::BundleCatalogue, "BundleCfg.Init", [](const LaunchContext&) {
        // Start reaches this stage only after CheckNewApp has found a configuration, so the
        // pointer is not tested again.
        const GameConfig& config = *GameConfig::instance();
        GameFramework::BundleManager::BundleVersion = config.appVer();
        GameFramework::BundleCfg::Init(config.StreamingBundleVersion());
    });
    LaunchSequence::Register(LaunchStage::LaunchBundle, "BundleCfg.SetStreamingBundle", [](const LaunchContext&) {
        // The same folder as LuaHost::kLaunchFolder; a change to one has to be made in the other.
        GameFramework::BundleCfg::SetStreamingBundle("Lua/Launch", true);
    });
    LaunchSequence::Register(LaunchStage::UpdateHub, "GameLoop.Init",
                             [](const LaunchContext&) { GameFramework::GameLoop::Init(); });
    LaunchSequence::Register(LaunchStage::LogCapture, "LogHelp.Init", [](const LaunchContext&) { LogHelp::Init(); });
    LaunchSequence::Register(LaunchStage::ApplicationEvents, "ApplicationEventHandler.Init",
                             [](const LaunchContext&) { ApplicationEventHandler::Init(); });
    LaunchSequence::Register(LaunchStage::PlatformBridge, "ReflechInvoke.Init",
                             [](const LaunchContext&) { GameFramework::ReflechInvoke::Init(); });
    LaunchSequence::Register(LaunchStage::SceneAnchors, "SceneCite.Init",
                             [](const LaunchContext&) { GameFramework::SceneCite::Init(); });
    LaunchSequence::Register(LaunchStage::AssetManager, "AssetManager.CreateInstance", [](const LaunchContext&) {
        // The same switch decides in LuaFileUtilsExtend whether scripts are read from bundles or
        // from loose files.
        GameFramework::AssetManager::CreateInstance(GameConfig::instance()->useLocalAssets);
    });
    LaunchSequence::Register(LaunchStage::Localization, "LocalizeMgr.Init",
                             [](const LaunchContext&) { GameFramework::LocalizeMgr::Init(); });
    // Quit steps run in the order registered: the Lua client is disposed
    // before the connections close, so a service joining with a quit step of
    // its own registers it above this line.
    GameFramework::LuaHost::Join();
    LaunchSequence::RegisterQuit("TcpGameClientForLua.Close", [] { GameFramework::Net::TcpGameClientForLua::Close(); });
}

void GameLaunch::Awake() {
    g_instance = this;
    LaunchSequence::SetLauncher(this);
    KeepAcrossLoads(this);
    // The "Setting" object is optional: a scene without one starts just the same.
    if (GameObject* setting = GameObject::Find("Setting")) KeepAcrossLoads(setting);
    gameObject()->SetObjectFlags(citadel::engine::ObjectFlags::Unlisted);
}

void GameLaunch::Start() {
    // Set before anything can fail, so startupRan() is also true after a start-up that stopped
    // early.
    _startupRan = true;
    if (IsPhone()) citadel::engine::Screen::SetSleepMode(citadel::engine::SleepMode::Never);
    const std::optional<int> appVersion = CheckNewApp();
    if (!appVersion) return _FailStartup("the application version number cannot be read");
    // Stored before any stage runs, because _RunStages copies the number into the context handed
    // to the steps.
    _appVersion = *appVersion;
    if (!_RunStages(LaunchStage::ContentPaths, LaunchStage::ContentPaths, false)) return;
    StartGame(false);
}

bool GameLaunch::StartGame(bool reStart) {
    // The pending restart is dropped before the stages run. IsRestarting() is therefore already
    // false inside the steps, and a step that calls ReSart has its request accepted instead of
    // ignored.
    if (reStart) _reLaunch.reset();
    return _RunStages(LaunchStage::BundleCatalogue, LaunchStage::LaunchLua, reStart);
}

void GameLaunch::ReSart(citadel::Callback<> beginCall, std::vector<std::string> aliveAssetList) {
    if (_reLaunch) return;
    // The end action captures a handle and tests what it yields, so it does nothing if the
    // component is gone by the time it runs.
    citadel::engine::Handle<GameLaunch> self(this);
    _reLaunch = std::make_shared<ReLaunch>(std::move(beginCall), [self] {
        if (GameLaunch* launch = self.Get()) launch->StartGame(true);
    }, std::move(aliveAssetList));
}

// The restart is held for the length of its stage: its end action runs
// StartGame, which drops it.
void GameLaunch::Update() {
    if (const std::shared_ptr<ReLaunch> restart = _reLaunch) {
        // The comparison protects a newer request. Say restart A's end action runs StartGame,
        // which empties _reLaunch, and a step then asks for restart B: when A's Update returns
        // true, _reLaunch holds B, and an unconditional reset would lose it.
        if (restart->Update() && _reLaunch == restart) _reLaunch.reset();
    }
}

// Runs the steps from first to last, both stages included, and turns an exception into a logged
// failure and a false result instead of letting it out into the engine's callback. Steps that
// finished before the failure are not undone.
bool GameLaunch::_RunStages(LaunchStage first, LaunchStage last, bool reStart) {
    const LaunchContext context{reStart, _appVersion};
    for (const LaunchStep& step : LaunchSequence::Steps(first, last)) {
        try {
            step.run(context);
        } catch (const std::exception& e) {
            _FailStartup(step.name + " failed: " + e.what());
            return false;
        } catch (...) {
            _FailStartup(step.name + " failed");
            return false;
        }
    }
    return true;
}

void GameLaunch::AddLuaFolder(const std::string& folderPath, const std::string& md5) {
    GameFramework::LuaFileUtilsExtend* loader = GameFramework::LuaFileUtilsExtend::Instance();
    // Instance() is null when no loader is published and also when the published one is of another
    // type, so both cases end here.
    if (!loader) throw citadel::ScriptError("GameLaunch.AddLuaFolder: no script file loader");
    loader->AddLuaFolder(folderPath, md5);
}

void GameLaunch::OnQuit() {
    for (const auto& [name, run] : LaunchSequence::QuitSteps()) {
        // Each step has its own try block, so unlike start-up the loop carries on after a failure:
        // an exception while the Lua client is disposed does not keep the connections from being
        // closed.
        try {
            run();
        } catch (...) {
            EngineLog::LogException(std::current_exception(), "GameLaunch.OnQuit " + name);
        }
    }
}

std::optional<int> GameLaunch::CheckNewApp() {
    GameConfig* config = GameConfig::instance();
    if (!config) {
        EngineLog::LogError("GameLaunch.CheckNewApp: no GameConfig");
        return std::nullopt;
    }
    // -1 is the default for a device with no stored number. It differs from any non-negative
    // version number, so a first run also takes the new-version path below.
    const int stored = Util::GetInt(kAppVersionKey, -1);
    const auto parts = GameConfig::SplitVersion(config->version);
    // The size is tested before parts[1] is read. If the version splits into "1", "27" and "3",
    // the current number is 27; with 26 stored, the cache of 26 is deleted and one for 27 is made.
    const std::optional<int> current = parts.size() >= 2 ? citadel::engine::ParseInt32(parts[1]) : std::nullopt;
    if (!current) {
        EngineLog::LogError("GameLaunch.CheckNewApp: version \"" + config->version +
                            "\" has no decimal second part");
        return std::nullopt;
    }
    if (stored == *current) return current;

    config->isNewApp = true;
    // The result is logged and otherwise unused, so a cache that could not be deleted does not
    // stop start-up.
    const bool deleted = Core::FileTool::DeleteDirectory(AssetConst::GetCacheURI(stored), true);
    EngineLog::LogError(std::string("new app clear ") + citadel::engine::BoolText(deleted));
    // An empty root skips the deletion, so DeleteDirectory is not handed an empty path.
    if (const std::string& bundleCache = citadel::bundle::BundleCache::Root(); !bundleCache.empty())
        Core::FileTool::DeleteDirectory(bundleCache, true);
    // Written after the deletions: if the run ends before this point, the old number is still
    // stored and the next start cleans up again.
    Util::SetInt(kAppVersionKey, *current);
    const std::string cache = AssetConst::GetCacheURI(*current);
    if (!Core::FileTool::IsExistDirectory(cache)) Core::FileTool::CreateDirectory(cache);
    return current;
}

// Only records and logs the failure; the caller has to return by itself. Nothing sets the flag
// back to false, so it also stays set through a later restart that succeeds.
void GameLaunch::_FailStartup(const std::string& why) {
    _startupFailed = true;
    EngineLog::Write(citadel::engine::LogKind::Exception, "GameLaunch: start-up stopped: " + why);
}

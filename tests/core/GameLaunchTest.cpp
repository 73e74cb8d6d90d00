/*
 * Boots the game inside the engine fixture and checks what the first frames, a restart and a quit
 * leave behind. A test registers named steps with LaunchSequence, creates a GameConfig, then a
 * GameLaunch, and lets the driver run frames; the steps write into a shared list that is compared
 * at the end. The version check is also called directly, against cache folders and a stored
 * version prepared in a temporary directory. Sequence, configuration listeners, settings store and
 * bundle cache are process-wide, so they are pointed at the test's own folder and reset around
 * each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/AssetConst.h"
#include "assets/AssetManager.h"
#include "assets/BundleLoader.h"
#include "assets/BundleManager.h"
#include "core/GameLaunch.h"
#include "core/runtime/GameConfig.h"
#include "core/runtime/GameLoop.h"
#include "core/runtime/LaunchSequence.h"
#include "net/TcpGameClientForLua.h"
#include "platform/bundle/BundleCache.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SettingsStore.h"
#include "support/TempDir.h"

using citadel::engine::Application;
using citadel::engine::SettingsStore;

namespace {

class GameLaunchTest : public citadel::testing::EngineTest {
protected:
    // Registrations are static, so steps left by an earlier test would run in this test's first
    // frame. The version check deletes folders, which is why every root is moved under the
    // temporary directory before anything boots.
    GameLaunchTest() {
        LaunchSequence::Clear();
        Application::SetPersistentFolder(data.str());
        SettingsStore::SetDefaultPath(data / "settings.db");
        citadel::bundle::BundleCache::SetRoot(data / "bundle_cache");
    }
    // Recorded steps capture this fixture, so they must be gone before it is. The body runs ahead
    // of the members' destruction, so the folder still exists while the paths are changed.
    ~GameLaunchTest() override {
        LaunchSequence::Clear();
        GameConfig::createListeners().Clear();
        SettingsStore::SetDefaultPath(data / "settings.db");  // closes the store before the folder goes
        citadel::bundle::BundleCache::SetRoot("");
    }

    // Sets the version alone and leaves the other values at their defaults. The app version is the
    // middle number: "1.7.3" gives 7 and "2.9.0" gives 9.
    GameConfig* Config(const std::string& version = "1.7.3") {
        GameConfigData values;
        values.version = version;
        return GameConfig::Create(values);
    }
    // The first scene: configuration and launch component, then frames.
    GameLaunch* Boot(const std::string& version = "1.7.3", int frames = 1) {
        // Must precede the launch component, whose start-up takes the app version from the
        // configuration.
        Config(version);
        GameLaunch* launch = GameLaunch::Create();
        driver.RunDeterministic(frames, 0.1f);
        return launch;
    }
    // Registers a step that notes its own run, for example "anchors v7", or "anchors restart v7"
    // when the context says the game is restarting. The name is copied into the step, but the
    // fixture is captured by pointer.
    void Record(LaunchStage stage, const std::string& name) {
        LaunchSequence::Register(stage, name, [this, name](const LaunchContext& c) {
            steps.push_back(name + (c.reStart ? " restart" : "") + " v" + std::to_string(c.appVersion));
        });
    }

    citadel::testing::TempDir data;
    // Entries in the order the steps ran; a test that compares two runs clears it in between.
    std::vector<std::string> steps;
};

// With no "___appVer" stored the previous version counts as -1, so "assets/-1" is the folder that
// has to go. The bundle cache is emptied with it, and the new version's folder exists afterwards
// although nothing was written into it.
TEST_F(GameLaunchTest, CheckNewAppOnAFirstRunWipesTheUnknownVersionsCacheAndStoresTheNewOne) {
    data.Write("assets/-1/old.respak", "stale");
    data.Write("bundle_cache/lua/launch/0000/__data", "cached");
    const GameConfig* config = Config("2.9.0");
    EXPECT_FALSE(config->isNewApp);

    GameLaunch* launch = GameLaunch::Create();
    EXPECT_EQ(launch->CheckNewApp(), 9);
    EXPECT_TRUE(config->isNewApp);
    EXPECT_FALSE(std::filesystem::exists(data / "assets/-1"));
    EXPECT_TRUE(log.Contains("new app clear True"));
    EXPECT_FALSE(std::filesystem::exists(data / "bundle_cache/lua"));
    EXPECT_EQ(SettingsStore::Default().GetInt("___appVer", -1), 9);
    EXPECT_TRUE(std::filesystem::is_directory(data / "assets/9"));
}

TEST_F(GameLaunchTest, CheckNewAppOnTheSameVersionDeletesNothing) {
    // Equals the middle number of "1.7.3", so the check sees no change and must leave both the
    // version's folder and the bundle cache alone.
    SettingsStore::Default().SetInt("___appVer", 7);
    data.Write("assets/7/kept.respak", "kept");
    data.Write("bundle_cache/lua/launch/0000/__data", "cached");
    const GameConfig* config = Config("1.7.3");
    EXPECT_EQ(GameLaunch::Create()->CheckNewApp(), 7);
    EXPECT_FALSE(config->isNewApp);
    EXPECT_TRUE(std::filesystem::exists(data / "assets/7/kept.respak"));
    EXPECT_TRUE(std::filesystem::exists(data / "bundle_cache/lua/launch/0000/__data"));
    EXPECT_FALSE(log.Contains("new app clear"));
}

// Going from 6 to 7 removes "assets/6" only. "remote_bundle" lies beside the version folders,
// belongs to no version and has to survive the upgrade.
TEST_F(GameLaunchTest, AnUpgradeWipesThePreviousVersionsCacheOnly) {
    SettingsStore::Default().SetInt("___appVer", 6);
    data.Write("assets/6/old.respak", "old");
    data.Write("assets/remote_bundle/r.respak", "remote");
    Config("1.7.3");
    EXPECT_EQ(GameLaunch::Create()->CheckNewApp(), 7);
    EXPECT_FALSE(std::filesystem::exists(data / "assets/6"));
    EXPECT_TRUE(std::filesystem::exists(data / "assets/remote_bundle/r.respak"));
    EXPECT_EQ(SettingsStore::Default().GetInt("___appVer"), 7);
}

TEST_F(GameLaunchTest, TheFirstFrameRunsTheStagesInTheirOrderWhateverTheRegistrationOrder) {
    // Registered out of order on purpose. Stages decide the order first; within one stage the
    // registration order holds, so "catalogue" stays ahead of "launch bundle list".
    Record(LaunchStage::LaunchLua, "launch script");
    Record(LaunchStage::BundleCatalogue, "catalogue");
    Record(LaunchStage::ContentPaths, "content paths");
    Record(LaunchStage::LuaEngine, "lua engine");
    Record(LaunchStage::BundleCatalogue, "launch bundle list");
    GameLaunch::JoinServices();
    // The Lua host's own steps need a launch bundle; LuaHostTest covers them.
    LaunchSequence::Unregister("InitLuaEngine");
    LaunchSequence::Unregister("LaunchLua");
    // Registered after the joined services, it notes whether the GameLoop exists by this stage. It
    // ignores the context, so its entry has no version suffix.
    LaunchSequence::Register(LaunchStage::AssetManager, "hub present", [this](const LaunchContext&) {
        steps.push_back(GameFramework::GameLoop::Instance() ? "hub present" : "hub missing");
    });

    // Three frames, yet each step is expected once: start-up belongs to the first frame and later
    // frames must not repeat it.
    const GameLaunch* launch = Boot("1.7.3", 3);
    EXPECT_TRUE(launch->startupRan());
    EXPECT_FALSE(launch->startupFailed());
    EXPECT_EQ(steps, (std::vector<std::string>{"content paths v7", "catalogue v7", "launch bundle list v7",
                                               "hub present", "lua engine v7", "launch script v7"}));
    EXPECT_EQ(GameLaunch::Instance(), launch);
    EXPECT_EQ(launch->gameObject()->scene(), citadel::engine::SceneManager::KeptScene());
    EXPECT_EQ(citadel::engine::GameObject::Find("Setting")->scene(),
              citadel::engine::SceneManager::KeptScene());
}

TEST_F(GameLaunchTest, TheJoinedServicesTakeTheirConfigurationValuesAndComeUp) {
    // Process-wide, like the other values this test changes, so it is kept here and put back at
    // the end.
    const std::string keyBefore = AssetConst::XXTeaKeyStr();
    AssetConst::XXTeaKeyStr() = "abcdef";
    GameLaunch::JoinServices();
    GameLaunch::JoinServices();  // joining twice registers nothing twice
    EXPECT_EQ(GameConfig::createListeners().GetCount(), 1u);
    // Both bounds name the same stage, which narrows the list to that stage. One entry after two
    // joins shows that the second join added no duplicate.
    const auto anchors = LaunchSequence::Steps(LaunchStage::SceneAnchors, LaunchStage::SceneAnchors);
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(anchors[0].name, "SceneCite.Init");
    GameConfigData values;
    values.version = "1.7.3";
    values.useXXtea = true;
    values.uasAppSplit = true;
    values.remoteBundleUrl = "http://cdn.example/";
    values.remoteBundleUrl_backup = "http://backup.example/";
    values.isExamine = true;
    // Creating the configuration calls the joined listener, so the values below are in place
    // before a launch component exists or a frame has run.
    GameConfig::Create(values);
    const auto& loaders = GameFramework::BundleLoader::Config();
    EXPECT_EQ(loaders.remoteBundleUrl, "http://cdn.example/");
    EXPECT_EQ(loaders.remoteBundleUrl_backup, "http://backup.example/");
    EXPECT_TRUE(loaders.isExamine);
    EXPECT_EQ(AssetConst::XXTeaKeyStr(), "");  // an empty key replaces the default
    EXPECT_TRUE(AssetConst::IOS_Assets_UseXXtea);
    EXPECT_TRUE(AssetConst::appSplit);
    EXPECT_FALSE(AssetConst::IOS_Assets_ChangeName);
    // The remaining checks depend on start-up steps, so they need the component and one frame. The
    // cache path is the persistent folder plus "/assets/7/".
    GameLaunch::Create();
    driver.RunDeterministic(1, 0.1f);
    EXPECT_EQ(AssetConst::localCacheURI(), data.str() + "/assets/7/");
    EXPECT_NE(GameFramework::GameLoop::Instance(), nullptr);
    EXPECT_EQ(GameFramework::BundleManager::BundleVersion, 7u);
    EXPECT_NE(GameFramework::AssetManager::Instance(), nullptr);

    // Quitting closes every game-server connection.
    GameFramework::Net::TcpGameClientForLua::CreateTcp(9);
    // Without an open connection first, finding none after the quit would prove nothing.
    ASSERT_TRUE(GameFramework::Net::TcpGameClientForLua::HasTcp(9));
    Application::Quit();
    driver.RunDeterministic(1, 0.1f);
    EXPECT_FALSE(GameFramework::Net::TcpGameClientForLua::HasTcp(9));

    // The fixture's destructor does not reset these, so later tests would otherwise inherit this
    // configuration.
    GameFramework::BundleLoader::Config() = {};
    AssetConst::XXTeaKeyStr() = keyBefore;
    AssetConst::IOS_Assets_UseXXtea = false;
    AssetConst::appSplit = false;
}

TEST_F(GameLaunchTest, ARestartRunsEverythingButTheFirstFrameStepsAgain) {
    Record(LaunchStage::ContentPaths, "content paths");
    Record(LaunchStage::SceneAnchors, "anchors");
    GameLaunch* launch = Boot();
    // Drops the first frame's entries, so that only what the restart runs is compared.
    steps.clear();
    // Runs the steps within the call; no frame is driven before the check. Content paths belong to
    // the first frame only and stay out.
    EXPECT_TRUE(launch->StartGame(true));
    EXPECT_EQ(steps, (std::vector<std::string>{"anchors restart v7"}));
}

// The exception does not leave the frame: it is logged once under the step's name and marks
// start-up as failed. Steps before it keep their effect, and "launch script" after it is never
// reached.
TEST_F(GameLaunchTest, AFailingStepStopsTheSequenceAndIsLogged) {
    Record(LaunchStage::BundleCatalogue, "catalogue");
    LaunchSequence::Register(LaunchStage::LuaEngine, "LuaClient",
                             [](const LaunchContext&) { throw std::runtime_error("Lua/Launch cannot be loaded"); });
    Record(LaunchStage::LaunchLua, "launch script");
    const GameLaunch* launch = Boot();
    EXPECT_TRUE(launch->startupFailed());
    EXPECT_EQ(steps, (std::vector<std::string>{"catalogue v7"}));
    EXPECT_TRUE(log.Contains("LuaClient failed: Lua/Launch cannot be loaded"));
    EXPECT_EQ(log.Count(citadel::engine::LogKind::Exception), 1u);
}

// The middle part of "1.beta.3" is no number, so there is no app version to hand to the steps. Not
// even the content paths step runs, and no version is stored.
TEST_F(GameLaunchTest, AVersionWithoutANumberStopsStartUpBeforeAnyStep) {
    Record(LaunchStage::ContentPaths, "content paths");
    Record(LaunchStage::BundleCatalogue, "catalogue");
    const GameLaunch* launch = Boot("1.beta.3");
    EXPECT_TRUE(launch->startupFailed());
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(SettingsStore::Default().HasKey("___appVer"));
    EXPECT_TRUE(log.Contains("start-up stopped"));
}

TEST_F(GameLaunchTest, PhonesNeverSleepWhileOtherPlatformsKeepTheirSetting) {
    using citadel::engine::DevicePlatform;
    using citadel::engine::Screen;
    using citadel::engine::SleepMode;
    Boot();
    EXPECT_EQ(Screen::sleepMode(), SleepMode::SystemDefault);
    // The second boot needs a fresh engine. The persistent folder and the platform are set after
    // the reset and before the boot that reads them.
    citadel::engine::ResetEngine();
    Application::SetPersistentFolder(data.str());
    Application::SetPlatform(DevicePlatform::Android);
    Boot();
    EXPECT_EQ(Screen::sleepMode(), SleepMode::Never);
}

// Unlike a start-up step, a quit step that throws does not stop the ones behind it: "connections"
// still runs after "broken", and the error is only logged.
TEST_F(GameLaunchTest, QuitStepsRunInOrderWhenTheApplicationQuitsAndAFailureIsContained) {
    std::vector<std::string> quit;
    LaunchSequence::RegisterQuit("lua client", [&] { quit.push_back("lua client"); });
    LaunchSequence::RegisterQuit("broken", [] { throw std::runtime_error("close failed"); });
    LaunchSequence::RegisterQuit("connections", [&] { quit.push_back("connections"); });
    Boot();
    Application::Quit();
    driver.RunDeterministic(2, 0.1f);
    EXPECT_EQ(quit, (std::vector<std::string>{"lua client", "connections"}));
    EXPECT_TRUE(log.Contains("close failed"));
}

// The name identifies a step. The second "anchors" takes the place of the first, so one entry
// appears instead of two, and removing "capture" succeeds once and then returns false.
TEST_F(GameLaunchTest, RegisteringAStepAgainReplacesIt) {
    Record(LaunchStage::SceneAnchors, "anchors");
    Record(LaunchStage::LogCapture, "capture");
    LaunchSequence::Register(LaunchStage::SceneAnchors, "anchors",
                             [this](const LaunchContext&) { steps.push_back("anchors again"); });
    EXPECT_TRUE(LaunchSequence::IsRegistered("capture"));
    EXPECT_TRUE(LaunchSequence::Unregister("capture"));
    EXPECT_FALSE(LaunchSequence::Unregister("capture"));
    Boot();
    EXPECT_EQ(steps, (std::vector<std::string>{"anchors again"}));
}

}  // namespace

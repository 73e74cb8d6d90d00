// The script-visible names of the configuration, the update hub, ticks and
// the launch component, driven by real Lua.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GameLaunch.h"
#include "core/LuaFileUtilsExtend.h"
#include "core/detail/Bindings.h"
#include "core/runtime/GameConfig.h"
#include "core/runtime/GameLoop.h"
#include "core/runtime/Tick.h"
#include "core/runtime/detail/Bindings.h"
#include "platform/engine/Graphics.h"
#include "platform/lua/LuaFixture.h"

namespace {

// Binds the core types straight into the fixture's Lua state. The hub, tick manager, log switch
// and log level are global, so the destructor has to put them back.
class CoreBindingsTest : public citadel::testing::LuaTest {
protected:
    CoreBindingsTest() {
        citadel::core::Bind_GameConfig(state);
        citadel::core::Bind_GameLoop(state);
        citadel::core::Bind_Tick(state);
        citadel::core::Bind_GameLaunch(state);
    }
    ~CoreBindingsTest() override {
        // Functions the scripts left with the hub or the manager hold
        // references into the state: they go with the engine objects.
        citadel::engine::ResetEngine();
        // An update makes the manager drop ticks that are no longer valid; the zero step lets no
        // time pass for the others.
        Common::Utils::TickManager::GetIns().Update(0.0f);
        citadel::engine::EngineLog::SetEnabled(true);
        // The configuration test raises the level through SetLogLevel, and it would stay raised
        // for later tests.
        Logger::level.store(Logger::DEBUG);
    }
};

// Covers reading, writing and the limits of access. The script changes clientSecret and restores
// it itself, because the value is static and outlives the configuration object.
TEST_F(CoreBindingsTest, ScriptsReadAndWriteTheConfiguration) {
    // Runs before Create, so the script sees nil rather than an error while there is no
    // configuration.
    Run("before = GameConfig.instance == nil");
    EXPECT_TRUE(Eval<bool>("before"));
    GameConfigData values;
    values.version = "3.12.7.9";
    values.platformTag = ENReleaseAnd;
    GameConfig* config = GameConfig::Create(values);
    Run(R"(
        local c = GameConfig.instance
        app, streaming, cs = c.appVer, c.StreamingBundleVersion, c.csVersion
        tag = c.platformTag == PlatformDataEnum.ENReleaseAnd
        c.remoteBundleUrl = "http://cdn.example/"
        c.isNewApp = true
        c:SetLogLevel(4)
        c:SetGraphicsActiveTier(1)
        func = c:GetFuncStr()
        local secret = GameConfig.clientSecret
        GameConfig.clientSecret = "abc"
        secretRead = GameConfig.clientSecret
        GameConfig.clientSecret = secret
        same = GameConfig.instance == c
        private = GameConfig._instance == c
    )");
    EXPECT_EQ(Eval<int>("app"), 12);
    EXPECT_EQ(Eval<int>("streaming"), 7);
    EXPECT_EQ(Eval<int>("cs"), 10);
    EXPECT_TRUE(Eval<bool>("tag"));
    EXPECT_TRUE(Eval<bool>("same"));
    EXPECT_EQ(config->remoteBundleUrl, "http://cdn.example/");
    EXPECT_TRUE(config->isNewApp);
    // The script passed the number 4, which stands for INFO here.
    EXPECT_EQ(Logger::level.load(), Logger::INFO);
    EXPECT_EQ(citadel::engine::Graphics::activeTier(), citadel::engine::GraphicsTier::Tier1);
    EXPECT_EQ(Eval<std::string>("func"), config->GetFuncStr());
    EXPECT_EQ(Eval<std::string>("secretRead"), "abc");

    Run("GameConfig.SetLuaLog(false)");
    EXPECT_FALSE(config->useLog);
    EXPECT_TRUE(log.Contains("SetLuaLog status=False"));
    // Scripts can neither construct a configuration nor assign appVer; both attempts raise a Lua
    // error.
    EXPECT_NE(ErrorOf("GameConfig.New()"), "");
    EXPECT_NE(ErrorOf("GameConfig.instance.appVer = 3"), "");
    EXPECT_TRUE(Eval<bool>("private"));
    // Unlike instance, _instance can be assigned, and setting it to nil clears the C++ pointer
    // too.
    Run("GameConfig._instance = nil");
    EXPECT_EQ(GameConfig::instance(), nullptr);
}

// onFrame is a global so that the second chunk can name the same function again: locals end with
// their chunk, and removal needs the very function that was added.
TEST_F(CoreBindingsTest, ScriptsAddRemoveAndDelayFunctionsOnTheHub) {
    Run(R"(
        GameFramework.GameLoop.Init()
        local hub = GameFramework.GameLoop.Instance
        frames, total, delayed = 0, 0, 0
        function onFrame(dt) frames = frames + 1; total = total + dt end
        hub:AddUpdate(onFrame)
        hub:DelayCall(function() delayed = delayed + 1 end, 0.5)
    )");
    auto* hub = GameFramework::GameLoop::Instance();
    ASSERT_NE(hub, nullptr);
    // Three passes add up to 0.75 seconds, past the delay of 0.5, so the delayed function has run
    // once and must not repeat. 0.25 is exact in binary, which allows the sum to be compared with
    // EXPECT_EQ.
    for (int i = 0; i < 3; ++i) hub->RunPass(0.25f);
    EXPECT_EQ(Eval<int>("frames"), 3);
    EXPECT_EQ(Eval<double>("total"), 0.75);
    EXPECT_EQ(Eval<int>("delayed"), 1);
    Run("GameFramework.GameLoop.Instance:RemoveUpdate(onFrame)");
    hub->RunPass(0.25f);
    EXPECT_EQ(Eval<int>("frames"), 3);
    // Zero also shows that the finished delayed call left no entry behind.
    EXPECT_EQ(hub->UpdateCount(), 0u);
}

// The failing function is added first, so the second one counts up only if the hub catches the
// error and carries on with the same pass.
TEST_F(CoreBindingsTest, AScriptErrorInAHubFunctionIsLoggedAndTheHubGoesOn) {
    Run(R"(
        GameFramework.GameLoop.Init()
        after = 0
        GameFramework.GameLoop.Instance:AddUpdate(function() error("frame script failed") end)
        GameFramework.GameLoop.Instance:AddUpdate(function() after = after + 1 end)
    )");
    GameFramework::GameLoop::Instance()->RunPass(0.1f);
    EXPECT_EQ(Eval<int>("after"), 1);
    EXPECT_TRUE(log.Contains("frame script failed"));
}

// A new tick starts valid and not paused. To retire it, a script clears isValid, and the manager
// removes it during its next Update.
TEST_F(CoreBindingsTest, ScriptsMakeTicksAndClearThemToLeave) {
    Run(R"(
        t = Common.Utils.Tick()
        valid, paused = t.isValid, t.isPause
        t.isPause = true
    )");
    EXPECT_TRUE(Eval<bool>("valid"));
    EXPECT_FALSE(Eval<bool>("paused"));
    auto& manager = Common::Utils::TickManager::GetIns();
    // The manager is a singleton and may hold other ticks, so the test compares against this count
    // instead of a fixed number.
    const std::size_t registered = manager.Count();
    Run("t.isValid = false; t = nil; collectgarbage()");
    manager.Update(0.1f);
    EXPECT_EQ(manager.Count(), registered - 1);
}

// Goes through three states in order: no launch component, a component without a script file
// loader, and one with a loader.
TEST_F(CoreBindingsTest, TheLaunchComponentIsReachable) {
    Run("missing = GameLaunch.Instance == nil");
    EXPECT_TRUE(Eval<bool>("missing"));
    GameConfig::Create();
    GameLaunch* launch = GameLaunch::Create();
    Run("found = GameLaunch.Instance");
    EXPECT_EQ(Eval<GameLaunch*>("found"), launch);
    // Drops the script's global, so the state no longer refers to the component.
    Run("found = nil");

    // Without a loader the call fails as a Lua error with a readable message, which a script can
    // catch.
    EXPECT_NE(ErrorOf("GameLaunch.Instance:AddLuaFolder('Lua/Game', '')").find("no script file loader"),
              std::string::npos);
    // In development mode (useLocalAssets) a folder becomes a search path.
    GameFramework::LuaFileUtilsExtend::Init();
    auto* loader = GameFramework::LuaFileUtilsExtend::Instance();
    ASSERT_NE(loader, nullptr);
    Run("GameLaunch.Instance:AddLuaFolder('Lua/Game', 'd41d8cd98f00b204e9800998ecf8427e')");
    EXPECT_EQ(loader->folderPaths, (std::vector<std::string>{"Lua/Game"}));
    // The loader is reached through a static Instance, so it is disposed here and not left for the
    // tests that follow.
    loader->Dispose();
}

}  // namespace

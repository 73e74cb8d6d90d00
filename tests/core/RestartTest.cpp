// Restarts in place, frame by frame, and the application event hub, with
// real scene objects and real scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/AssetConst.h"
#include "assets/SceneCite.h"
#include "core/ApplicationEventHandler.h"
#include "core/GameLaunch.h"
#include "core/ReLaunch.h"
#include "core/detail/Bindings.h"
#include "core/runtime/GameConfig.h"
#include "core/runtime/LaunchSequence.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/SettingsStore.h"
#include "platform/lua/LuaFixture.h"
#include "support/TempDir.h"

namespace {

using citadel::engine::Application;
using citadel::engine::SettingsStore;

// Starts each test with a game that has already been through its first frame, and keeps a timeline
// of restart events with the frame each one fell in.
class RestartTest : public citadel::testing::EngineTest {
protected:
    RestartTest() {
        LaunchSequence::Clear();
        Application::SetPersistentFolder(data.str());
        SettingsStore::SetDefaultPath(data / "settings.db");
        // Stays silent unless the context marks a restart, so the first frame driven below leaves
        // no entry in the timeline.
        LaunchSequence::Register(LaunchStage::SceneAnchors, "anchors", [this](const LaunchContext& c) {
            if (c.reStart) timeline.push_back("StartGame(true) at frame " + std::to_string(frame));
        });
        GameConfigData values;
        values.version = "1.7.3";
        GameConfig::Create(values);
        launch = GameLaunch::Create();
        // Finishes the normal start-up here, so the tests' frame numbers count the restart alone.
        driver.RunDeterministic(1, 0.1f);
    }
    ~RestartTest() override {
        // The registered step captures this fixture and must not outlive it.
        LaunchSequence::Clear();
        GameConfig::createListeners().Clear();
        SettingsStore::SetDefaultPath(data / "settings.db");
    }

    // Runs frames 1..n of the restart, noting the frame each event happens in.
    void RunRestartFrames(int n) {
        // The loop counts with the member itself, because the callbacks read it to stamp their
        // entries.
        for (frame = 1; frame <= n; ++frame) driver.RunFrame(0.1f);
    }

    // Makes a begin callback whose first failuresFirst calls throw. The entry is written before
    // the throw, so failed attempts show in the timeline too: Begin(2) leaves three entries, and
    // only the third call succeeds.
    citadel::Callback<> Begin(int failuresFirst = 0) {
        return citadel::Callback<>([this, failuresFirst] {
            timeline.push_back("begin at frame " + std::to_string(frame));
            if (++beginCalls <= failuresFirst) throw citadel::ScriptError("not yet");
        });
    }

    citadel::testing::TempDir data;
    GameLaunch* launch = nullptr;
    std::vector<std::string> timeline;
    int frame = 0;
    int beginCalls = 0;
};

TEST_F(RestartTest, WithABeginCallbackTheRestartSpansFiveFramesAndASecondRequestIsIgnored) {
    launch->ReSart(Begin(), {});
    // Arrives while the first request is pending and is dropped whole: its callback never shows in
    // the timeline.
    launch->ReSart(citadel::Callback<>([this] { timeline.push_back("second begin"); }), {});
    EXPECT_TRUE(launch->IsRestarting());
    // Two frames more than the restart needs, to show that nothing runs a second time.
    RunRestartFrames(7);
    EXPECT_EQ(timeline, (std::vector<std::string>{"begin at frame 1", "StartGame(true) at frame 5"}));
    EXPECT_FALSE(launch->IsRestarting());
}

// With no callback to wait for, the restart is one frame shorter: clearing falls in frame 2 and
// the start in frame 4 instead of 5. The pool object itself survives; only its children are
// removed.
TEST_F(RestartTest, WithoutABeginCallbackItClearsAtFrameTwoAndStartsAtFrameFour) {
    auto* pool = citadel::engine::GameObject::Create("_CachePool");
    auto* cached = citadel::engine::GameObject::Create("cached");
    cached->transform()->SetParent(pool->transform());
    std::vector<int> clearedAt;
    launch->ReSart({}, {});
    // Written out instead of using RunRestartFrames(), because the pool is inspected between
    // frames. Only the first frame that finds it empty is noted.
    for (frame = 1; frame <= 5; ++frame) {
        driver.RunFrame(0.1f);
        if (clearedAt.empty() && pool->transform()->children().empty()) clearedAt.push_back(frame);
    }
    EXPECT_EQ(clearedAt, std::vector<int>{2}) << "the object pool's cached objects go in the clearing stage";
    EXPECT_EQ(timeline, std::vector<std::string>{"StartGame(true) at frame 4"});
}

// The start always comes four frames after the last attempt: success in frame 3 gives 7. Giving up
// counts the same way, so the start falls at kMaxBeginAttempts + 4 and the restart still
// completes.
TEST_F(RestartTest, AFailingBeginCallbackIsTriedAgainNextFrameAndGivenUpAfterItsBound) {
    launch->ReSart(Begin(2), {});
    RunRestartFrames(8);
    EXPECT_EQ(timeline, (std::vector<std::string>{"begin at frame 1", "begin at frame 2", "begin at frame 3",
                                                  "StartGame(true) at frame 7"}));

    timeline.clear();
    // The callback compares this running count with its limit, and the check below expects only
    // the second restart's attempts.
    beginCalls = 0;
    launch->ReSart(Begin(1000), {});
    // Enough frames for every attempt, the four that follow and two spare ones.
    RunRestartFrames(ReLaunch::kMaxBeginAttempts + 6);
    ASSERT_FALSE(timeline.empty());
    EXPECT_EQ(timeline.back(), "StartGame(true) at frame " + std::to_string(ReLaunch::kMaxBeginAttempts + 4));
    EXPECT_EQ(beginCalls, ReLaunch::kMaxBeginAttempts);
    EXPECT_TRUE(log.Contains("the restart goes on without it"));
    EXPECT_FALSE(launch->IsRestarting());
}

// The UI root as the first scene has it: its camera child and some panels.
struct UiLayer {
    // Must stay the first member: the initialisers below run in declaration order and attach their
    // objects to it.
    citadel::engine::GameObject* root = citadel::engine::GameObject::Create("UIRootPrefab");
    citadel::engine::GameObject* camera = Child("Camera");
    citadel::engine::GameObject* loading = Child("UI_UpdatePanel");
    citadel::engine::GameObject* panelA = Child("Panel A");
    citadel::engine::GameObject* panelB = Child("Panel B");

    // Init() comes last, when the tagged main camera and the UI's own camera are both in the scene
    // for it to find.
    UiLayer() {
        auto* main = citadel::engine::GameObject::Create("Main Camera");
        main->SetTag("MainCamera");
        main->AddComponent<citadel::engine::Camera>();
        camera->AddComponent<citadel::engine::Camera>();
        GameFramework::SceneCite::Init();
    }
    ~UiLayer() { GameFramework::SceneCite::Reset(); }
    citadel::engine::GameObject* Child(const char* name) {
        auto* go = citadel::engine::GameObject::Create(name);
        go->transform()->SetParent(root->transform());
        return go;
    }
};

// Runs the same restart in both modes. After frame 2 the camera and the loading panel remain while
// the other panels are gone; by frame 4 development mode has dropped the loading panel as well,
// and the camera stays in either case.
TEST_F(RestartTest, ClearingTheUiKeepsItsCameraAndTheLoadingPanelWhichDevelopmentModeDropsAtTheEnd) {
    for (const bool development : {false, true}) {
        // Changed on the live configuration, so the launch component from the constructor serves
        // both rounds.
        GameConfig::instance()->useLocalAssets = development;
        UiLayer ui;
        // Handles turn false once their object is destroyed, which the raw pointers in the layer
        // cannot show.
        citadel::engine::Handle<citadel::engine::GameObject> camera(ui.camera), loading(ui.loading),
            panelA(ui.panelA), panelB(ui.panelB);
        launch->ReSart({}, {});
        driver.RunFrame(0.1f);
        driver.RunFrame(0.1f);
        EXPECT_TRUE(camera && loading) << "development " << development;
        EXPECT_FALSE(panelA || panelB) << "every other child goes in the clearing stage";
        driver.RunFrame(0.1f);
        driver.RunFrame(0.1f);
        EXPECT_TRUE(camera);
        EXPECT_EQ(static_cast<bool>(loading), !development) << "development " << development;
        // Removes this round's root, so the next round's "UIRootPrefab" is the only one by that
        // name.
        citadel::engine::Object::DestroyNow(ui.root);
    }
}

// The second request adds 100, so 1 means that only the first callback ran, and ran once; 101
// would mean both did. The restart keeps the five frames it takes with a C++ callback.
TEST_F(RestartTest, ScriptsAskForARestartWithABeginCallbackAndTheirSurvivors) {
    citadel::lua::LuaState state;
    state.OpenLibs();
    citadel::core::Bind_GameLaunch(state);
    state.DoString(R"(
        begun = 0
        GameLaunch.Instance:ReSart(function() begun = begun + 1 end, {"lua/launch", "config/demotext"})
        GameLaunch.Instance:ReSart(function() begun = begun + 100 end, {})
    )", "=test");
    EXPECT_TRUE(launch->IsRestarting());
    RunRestartFrames(5);
    lua_State* L = state.L();
    lua_getglobal(L, "begun");
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    lua_pop(L, 1);
    EXPECT_EQ(timeline, std::vector<std::string>{"StartGame(true) at frame 5"});
    state.Dispose();
}

// Sends application events to script callbacks through the real handler, with the fixture's Lua
// state holding the functions.
class ApplicationEventsTest : public citadel::testing::LuaTest {
protected:
    ApplicationEventsTest() {
        Application::SetPersistentFolder(data.str());
        // The error log file is written under this path, so it has to point into the temporary
        // folder before errors are recorded.
        AssetConst::localCacheURI() = data / "cache/";
        citadel::core::Bind_ApplicationEventHandler(state);
        ApplicationEventHandler::Init();
    }
    ~ApplicationEventsTest() override {
        // Its callbacks hold references into the state the fixture checks.
        if (ApplicationEventHandler* handler = ApplicationEventHandler::Instance())
            citadel::engine::Object::DestroyNow(handler->gameObject());
        // Drops the functions and results kept in globals, so they are not still held when the
        // fixture checks the state.
        Run("heard = nil; a = nil; b = nil");
    }

    citadel::testing::TempDir data;
};

// "a" is registered twice for pause, so each of the first two events gives a, b, a. Removal takes
// the later "a", leaving a, b for the third. Pause and focus keep separate lists, which is why "b"
// alone answers the focus event.
TEST_F(ApplicationEventsTest, CallbacksRunInOrderTwiceWhenAddedTwiceAndRemovalTakesTheLatest) {
    Run(R"(
        heard = {}
        a = function(v) heard[#heard + 1] = "a" .. tostring(v) end
        b = function(v) heard[#heard + 1] = "b" .. tostring(v) end
        local h = ApplicationEventHandler.Instance
        h:AddPauseCallback(a)
        h:AddPauseCallback(b)
        h:AddPauseCallback(a)
        h:AddFocusCallback(b)
        h:AddQuitCallback(function() heard[#heard + 1] = "quit" end)
    )");
    Application::NotifyPause(true);
    Application::NotifyPause(false);
    Run("ApplicationEventHandler.Instance:RemovePauseCallback(a)");
    Application::NotifyPause(true);
    Application::NotifyFocus(false);
    Application::NotifyQuit();
    std::vector<std::string> heard;
    // Lua arrays start at 1, hence the loop's bounds.
    for (int i = 1; i <= Eval<int>("#heard"); ++i) heard.push_back(Eval<std::string>("heard[" + std::to_string(i) + "]"));
    EXPECT_EQ(heard, (std::vector<std::string>{"atrue", "btrue", "atrue", "afalse", "bfalse", "afalse", "atrue",
                                               "btrue", "bfalse", "quit"}));
}

// The error stays inside the notification: it is logged and the caller sees no exception, but
// callbacks registered behind the failing one are skipped for that event.
TEST_F(ApplicationEventsTest, AFailingCallbackEndsThatEventsPass) {
    Run(R"(
        heard = {}
        local h = ApplicationEventHandler.Instance
        h:AddFocusCallback(function() error("broken") end)
        h:AddFocusCallback(function() heard[#heard + 1] = "after" end)
    )");
    Application::NotifyFocus(true);
    EXPECT_EQ(Eval<int>("#heard"), 0);
    EXPECT_TRUE(log.Contains("broken"));
}

TEST_F(ApplicationEventsTest, RecordedErrorsGoToTheHistoryAndTheErrorLogFile) {
    for (int i = 1; i <= 9; ++i)
        citadel::engine::EngineLog::Write(citadel::engine::LogKind::Error, "e" + std::to_string(i),
                                          "s" + std::to_string(i));
    // After nine errors the history gives the newest with both of its texts, then only the second
    // text of the one before it; the earlier seven do not appear.
    EXPECT_EQ(Eval<std::string>("ApplicationEventHandler.Instance:GetLogError()"), "e9s9\ns8");
    const std::string file = data.Read("cache/errorLog");
    EXPECT_NE(file.find(":\te1s1\n"), std::string::npos) << file;
    EXPECT_NE(file.find(":\te9s9\n"), std::string::npos) << "the file keeps every entry";
    // Position 4 follows the four-digit year. The time differs on every run, so only the shape of
    // the stamp is checked.
    EXPECT_EQ(file.substr(4, 1), "-") << "lines start with the local time, yyyy-MM-dd_HH-mm-ss";
}

}  // namespace

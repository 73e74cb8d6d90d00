// The Lua host over real ".respak" script bundles and real scripts.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "characters/CameraZoom.h"
#include "core/LuaClientExtend.h"
#include "core/LuaFileUtilsExtend.h"
#include "core/LuaHost.h"
#include "core/runtime/GameConfig.h"
#include "platform/bundle/AssetBundle.h"
#include "platform/bundle/RespakBuilder.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/SettingsStore.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaBindings.h"
#include "support/TempDir.h"
#include "core/runtime/LaunchSequence.h"
#include "ui/UIScriptCall.h"

namespace {

using GameFramework::LuaClientExtend;
using GameFramework::LuaFileUtilsExtend;
using citadel::lua::LuaClient;
using citadel::lua::LuaFileLoader;

// What scripts report back to the test.
std::vector<std::string>& Heard() {
    // Shared by the whole process, so the fixture empties it before each test.
    static std::vector<std::string> heard;
    return heard;
}

// Gives scripts a way to report to the test, to ask whether the client is published at that very
// moment, and to raise a C++ exception from inside a Lua call.
void BindProbe(citadel::lua::LuaState& state) {
    citadel::lua::Namespace(state, "Probe")
        .Function("Hear", [](const std::string& what) { Heard().push_back(what); })
        .Function("ClientPublished", [] { return LuaClient::Instance() != nullptr; })
        .Function("Fail", [](const std::string& why) -> int { throw citadel::ScriptError(why); });
}

// Packs script texts into real bundles and serves them through a replaced bundle source, which
// also notes each load and release.
class LuaHostTest : public citadel::testing::EngineTest {
protected:
    // The probe is added before a client exists, so that the state the client sets up can include
    // it.
    LuaHostTest() {
        Heard().clear();
        citadel::lua::LuaBindings::Add("Probe", &BindProbe);
        UseTestBundles();
    }
    // Script bundles come from the test's files.
    void UseTestBundles() {
        // Two functions, load and release, both capturing this fixture; the destructor must
        // replace them before it goes.
        LuaFileUtilsExtend::SetBundleSource({
            [this](const std::string& path) -> std::shared_ptr<citadel::lua::ScriptBundle> {
                // Noted before the lookup, so requests for unknown bundles are counted too.
                loads.push_back(path);
                auto it = files.find(path);
                // A null result is how a failed load is reported; AddLuaFolder() then raises a
                // ScriptError.
                if (it == files.end()) return nullptr;
                return LuaFileUtilsExtend::ScriptsOf(citadel::bundle::AssetBundle::LoadFromFile(it->second));
            },
            [this](const std::string& path) { releases.push_back(path); },
        });
    }
    // The order matters. Disposing the client runs scripts and releases bundles through the test's
    // source, so that source is cleared only afterwards. Tests that call just Init() have a loader
    // and no client, which the second line takes care of.
    ~LuaHostTest() override {
        LuaClientExtend::DisposeLuaClient();
        if (LuaFileLoader* loader = LuaFileLoader::Instance()) loader->Dispose();
        LuaFileUtilsExtend::SetBundleSource({});
        LuaFileUtilsExtend::SetDevelopmentRoot("");
        citadel::lua::LuaBindings::Clear();
    }

    // Packs `scripts` (file name -> text) into a bundle served for `path`.
    void Bundle(const std::string& path, const std::map<std::string, std::string>& scripts) {
        // For "Lua/Launch" the texts go to "Lua/Launch/src/" and the finished bundle to
        // "Lua/Launch.respak" beside that folder, so the bundle is never packed into itself.
        for (const auto& [name, text] : scripts) dir.Write(path + "/src/" + name, text);
        citadel::bundle::RespakBuilder builder(path);
        std::string error;
        ASSERT_TRUE(builder.AddFolder(dir / (path + "/src"), &error)) << error;
        const std::string file = dir / (path + ".respak");
        ASSERT_TRUE(builder.WriteFile(file));
        // Entered last, once the file is written; a path without an entry counts as a missing
        // bundle.
        files[path] = file;
    }

    // The flag selects the loader's mode: false reads bundles, true is development mode with loose
    // files.
    void Config(bool useLocalAssets) {
        GameConfigData values;
        values.useLocalAssets = useLocalAssets;
        GameConfig::Create(values);
    }

    // Loader with the launch folder, then the client: the host's start-up step.
    void StartHost() {
        // The loader's mode depends on the configuration, so it has to exist before the engine is
        // initialised.
        Config(false);
        GameFramework::LuaHost::InitLuaEngine();
    }

    citadel::testing::TempDir dir;
    // Bundle path to the ".respak" file on disk.
    std::map<std::string, std::string> files;
    // Requested paths in order; staying empty proves that development mode touches no bundle.
    std::vector<std::string> loads;
    std::vector<std::string> releases;
};

// Launching takes two steps: Launch.lua is run, which only defines GameStart, and then GameStart
// is called.
TEST_F(LuaHostTest, LaunchRunsLaunchLuaAndItsGameStart) {
    Bundle("Lua/Launch", {{"Launch.lua", "function GameStart() Probe.Hear('GameStart') end"}});
    StartHost();
    EXPECT_TRUE(log.Contains(" add lua  file:Lua/Launch"));
    EXPECT_TRUE(log.Contains("OnLoadFinished"));
    GameFramework::LuaHost::LaunchLua();
    EXPECT_EQ(Heard(), std::vector<std::string>{"GameStart"});
    auto* object = citadel::engine::GameObject::Find("LuaClientExtend");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(citadel::engine::HasFlag(object->objectFlags(), citadel::engine::ObjectFlags::UnlistedUnsaved));
}

// The folder part of a name does not matter and neither does the extension's case:
// "logic.battle.Unit" finds Unit, and "Scripts/Main.LUA" finds Main.lua. Both bundles hold
// config.lua, and "launch" is heard because Lua/Launch was registered first. A bundle is
// registered under the last part of its path.
TEST_F(LuaHostTest, ScriptsAreFoundByBaseNameAndTheFirstRegisteredBundleWins) {
    Bundle("Lua/Launch", {{"Launch.lua", "function GameStart() end"}, {"config.lua", "return 'launch'"},
                          {"Scripts/Main.lua", "Probe.Hear('main')"}});
    Bundle("Lua/Game", {{"config.lua", "return 'game'"}, {"logic/battle/Unit.lua", "return 'unit'"}});
    StartHost();
    LuaFileUtilsExtend::Instance()->AddLuaFolder("Lua/Game", "ignored-md5");
    LuaClientExtend::Instance()->luaState()->DoString(
        "Probe.Hear(require('config')); Probe.Hear(require('logic.battle.Unit')); dofile('Scripts/Main.LUA')");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"launch", "unit", "main"}));
    const auto& registered = LuaFileUtilsExtend::Instance()->SearchBundles();
    ASSERT_EQ(registered.size(), 2u);
    EXPECT_EQ(registered[0].first, "Launch");
    EXPECT_EQ(registered[1].first, "Game");
}

// A dotted name is followed through tables, and a null pointer arrives as nil. "button,nil,3,6"
// shows that three arguments are followed by six more, so the function receives nine however few
// the caller gives. A name that leads nowhere is logged and raises nothing.
TEST_F(LuaHostTest, CallLuaFunctionTakesDottedNamesAndNilValues) {
    Bundle("Lua/Launch", {{"Launch.lua", R"(
        TriggerManager = {}
        function TriggerManager.AfterClickButton(a, b, c, ...)
          Probe.Hear(tostring(a) .. ',' .. tostring(b) .. ',' .. tostring(c) .. ',' .. select('#', ...))
        end
        function UpdateCameraConfig() Probe.Hear('camera') end
    )"}});
    StartHost();
    // Runs the file for its definitions only, without calling GameStart.
    LuaClientExtend::Instance()->DoFile("Launch.lua");
    LuaClientExtend::CallLuaFunction("TriggerManager.AfterClickButton", "button", nullptr, 3);
    LuaClientExtend::CallLuaFunction("UpdateCameraConfig");
    LuaClientExtend::CallLuaFunction("NoviceGuideManager.AfterClickButton", "path");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"button,nil,3,6", "camera"}));
    EXPECT_TRUE(log.Contains("NoviceGuideManager.AfterClickButton"));
}

TEST_F(LuaHostTest, ErrorsFromCppArriveInScriptsAsLuaErrorsWithTheirMessage) {
    Bundle("Lua/Launch", {{"Launch.lua", R"(
        function GameStart()
          local ok, message = pcall(function() local n = Probe.Fail('bundle Lua/Missing cannot be loaded') return n end)
          Probe.Hear(tostring(ok) .. ' ' .. message)
          Probe.Fail('start-up stops here')
        end
    )"}});
    StartHost();
    try {
        GameFramework::LuaHost::LaunchLua();
        FAIL() << "GameStart's error did not come back";
    } catch (const citadel::ScriptError& e) {
        // Searches within the message rather than comparing all of it, so text around the position
        // and reason does not matter.
        EXPECT_NE(std::string(e.what()).find("Launch.lua:5: start-up stops here"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Heard(), std::vector<std::string>{"false Launch.lua:3: bundle Lua/Missing cannot be loaded"});
}

// DisposeGame has to run while the client is still published, because scripts may call back
// through it; OnLuaDispose follows. Bundles are released in the order they were registered, and
// afterwards client, loader and scene object are all gone.
TEST_F(LuaHostTest, DisposalCallsDisposeGameWhilePublishedThenOnLuaDisposeAndReleasesTheBundles) {
    Bundle("Lua/Launch", {{"Launch.lua", R"(
        function DisposeGame() Probe.Hear('DisposeGame published=' .. tostring(Probe.ClientPublished())) end
        function OnLuaDispose() Probe.Hear('OnLuaDispose') end
        function UpdateCameraConfig() Probe.Hear('camera') end
    )"}});
    Bundle("Lua/Game", {{"game.lua", "return 1"}});
    StartHost();
    LuaFileUtilsExtend::Instance()->AddLuaFolder("Lua/Game");
    LuaClientExtend::Instance()->DoFile("Launch.lua");
    LuaClientExtend::DisposeLuaClient();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"DisposeGame published=true", "OnLuaDispose"}));
    EXPECT_EQ(releases, (std::vector<std::string>{"Lua/Launch", "Lua/Game"}));
    EXPECT_EQ(LuaClient::Instance(), nullptr);
    EXPECT_EQ(LuaFileLoader::Instance(), nullptr);
    EXPECT_EQ(citadel::engine::GameObject::Find("LuaClientExtend"), nullptr);

    LuaClientExtend::CallLuaFunction("UpdateCameraConfig");  // nothing happens, nothing raised
    LuaClientExtend::DisposeLuaClient();
    // Still the two entries from before: neither the late call nor the second disposal reached a
    // script.
    EXPECT_EQ(Heard().size(), 2u);
}

// Here the scene object is destroyed directly instead of through DisposeLuaClient(). The scripts
// must get their DisposeGame on this path as well, and exactly once.
TEST_F(LuaHostTest, AClientDestroyedWithItsObjectStillCallsDisposeGameOnce) {
    Bundle("Lua/Launch", {{"Launch.lua", "function DisposeGame() Probe.Hear('DisposeGame') end"}});
    StartHost();
    LuaClientExtend::Instance()->DoFile("Launch.lua");
    citadel::engine::Object::DestroyNow(citadel::engine::GameObject::Find("LuaClientExtend"));
    EXPECT_EQ(Heard(), std::vector<std::string>{"DisposeGame"});
    EXPECT_EQ(LuaClient::Instance(), nullptr);
}

TEST_F(LuaHostTest, CreatingTheClientTwiceMakesOne) {
    Bundle("Lua/Launch", {{"Launch.lua", ""}});
    StartHost();
    LuaClient* first = LuaClient::Instance();
    LuaClientExtend::CreateLuaClient();
    EXPECT_EQ(LuaClient::Instance(), first);
    int count = 0;
    // Counts objects by name, since an unchanged instance pointer alone would not reveal a spare
    // object. Each comparison adds 0 or 1.
    for (auto* object : citadel::engine::GameObject::AllObjects()) count += object->name() == "LuaClientExtend";
    EXPECT_EQ(count, 1);
}

// The path is put into folderPaths before the load is tried, while the search list is filled only
// after it succeeds. That is why Dispose() still releases "Lua/Missing" although no bundle was
// registered.
TEST_F(LuaHostTest, AFolderWhoseBundleCannotLoadFailsBeforeAnythingIsRegistered) {
    Config(false);
    LuaFileUtilsExtend::Init();
    LuaFileUtilsExtend* loader = LuaFileUtilsExtend::Instance();
    EXPECT_THROW(loader->AddLuaFolder("Lua/Missing"), citadel::ScriptError);
    EXPECT_EQ(loader->folderPaths, std::vector<std::string>{"Lua/Missing"});
    EXPECT_TRUE(loader->SearchBundles().empty());
    loader->Dispose();
    EXPECT_EQ(releases, std::vector<std::string>{"Lua/Missing"});  // the load's reference goes back
}

// With no content root set, a folder is only a search path: nothing is loaded, a read finds
// nothing, and disposal has nothing to release.
TEST_F(LuaHostTest, DevelopmentModeRegistersSearchPathsAndReadsNothing) {
    Config(true);
    LuaFileUtilsExtend::Init();
    LuaFileUtilsExtend* loader = LuaFileUtilsExtend::Instance();
    loader->AddLuaFolder("Lua/Launch");
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(loader->SearchPaths(), std::vector<std::string>{"Lua/Launch"});
    EXPECT_FALSE(loader->ReadFile("Launch.lua"));
    loader->Dispose();
    EXPECT_TRUE(releases.empty());
}

TEST_F(LuaHostTest, DevelopmentModeWithARootReadsLooseFilesInsideTheFolders) {
    Config(true);
    dir.Write("content/Lua/Launch/Launch.lua", "function GameStart() Probe.Hear('loose') end");
    // Seen from "Lua/Launch", "../../secret.lua" leads exactly here. The file exists, so the
    // failed read below comes from its place outside the registered folders, not from its absence.
    dir.Write("content/secret.lua", "return 'outside'");
    citadel::engine::Application::SetDataFolder(dir / "content");
    GameFramework::LuaHost::InitLuaEngine();
    GameFramework::LuaHost::LaunchLua();
    EXPECT_EQ(Heard(), std::vector<std::string>{"loose"});
    EXPECT_TRUE(loads.empty());
    EXPECT_FALSE(LuaFileUtilsExtend::Instance()->ReadFile("../../secret.lua"));
}

// A second Init() must not replace the loader, or the folders registered with the first would be
// lost.
TEST_F(LuaHostTest, InitKeepsAPublishedLoader) {
    LuaFileUtilsExtend::Init();
    LuaFileLoader* first = LuaFileLoader::Instance();
    LuaFileUtilsExtend::Init();
    EXPECT_EQ(LuaFileLoader::Instance(), first);
}

// Launch.lua itself runs without error. Unlike CallLuaFunction(), which only logs a missing
// function, the launch throws, because the game cannot start without GameStart.
TEST_F(LuaHostTest, AMissingGameStartStopsTheLaunch) {
    Bundle("Lua/Launch", {{"Launch.lua", "x = 1"}});
    StartHost();
    EXPECT_THROW(GameFramework::LuaHost::LaunchLua(), citadel::ScriptError);
    EXPECT_TRUE(log.Contains("Lua function GameStart not exists"));
}

TEST_F(LuaHostTest, UIGuideHooksReachTheScriptsThroughTheClientAndStopWithIt) {
    Bundle("Lua/Launch", {{"Launch.lua", "NoviceGuideManager = { AfterClickButton = function(p) Probe.Hear(p) end }"}});
    GameFramework::LuaHost::Join();
    // Installed again after Join(), so that the test's source is the one in force when the host
    // loads its launch folder.
    UseTestBundles();
    StartHost();
    LuaClientExtend::Instance()->DoFile("Launch.lua");
    Core::Common::UIScriptCall::Invoke("NoviceGuideManager.AfterClickButton", "Panel/Btn");
    LuaClientExtend::DisposeLuaClient();
    // The hook is still set, but the client behind it is gone, so the call ends quietly and only
    // the first path is heard.
    Core::Common::UIScriptCall::Invoke("NoviceGuideManager.AfterClickButton", "Panel/Again");
    EXPECT_EQ(Heard(), std::vector<std::string>{"Panel/Btn"});
    // Join() leaves a hook and start-up steps in static state that the fixture does not reset.
    Core::Common::UIScriptCall::Set(nullptr);
    LaunchSequence::Clear();
}

TEST_F(LuaHostTest, TheZoomCameraAnnouncesEachNewFramingToTheScripts) {
    // The fixture leaves the settings store where it was, so it is moved into the temporary folder
    // before the camera is created.
    citadel::engine::SettingsStore::SetDefaultPath(dir / "settings.db");
    Bundle("Lua/Launch", {{"Launch.lua", "function UpdateCameraConfig() Probe.Hear('framing') end"}});
    GameFramework::LuaHost::Join();
    UseTestBundles();
    StartHost();
    LuaClientExtend::Instance()->DoFile("Launch.lua");
    auto* zoom = citadel::engine::GameObject::Create("CameraZoom")->AddComponent<CameraZoom>();
    driver.RunFrame(0.02f);
    // Creation, one frame and this change together must produce a single announcement.
    zoom->UpdateZoom(10);
    EXPECT_EQ(Heard(), std::vector<std::string>{"framing"});
    // The camera has a script hook of its own, separate from the UI one, and both need clearing.
    CameraZoom::SetScriptCall(nullptr);
    Core::Common::UIScriptCall::Set(nullptr);
    LaunchSequence::Clear();
}

}  // namespace

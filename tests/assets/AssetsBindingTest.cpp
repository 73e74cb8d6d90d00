// The assets and the language manager as scripts reach them, through the real
// binder and real Lua.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "assets/AssetConst.h"
#include "assets/AssetManager.h"
#include "assets/BundleCfg.h"
#include "assets/BundleManager.h"
#include "assets/detail/Bindings.h"
#include "localization/LocalizeMgr.h"
#include "localization/ScriptBindings.h"
#include "platform/bundle/RespakBuilder.h"
#include "platform/engine/Application.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Engine.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/engine/SettingsStore.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"
#include "support/TempDir.h"

namespace GameFramework {
namespace {

// Binds the asset, bundle and localization classes into the Lua state inherited from LuaTest.
// Scripts and C++ then work on the same static managers, so a test can write on one side and check
// on the other.
class AssetsBindingTest : public citadel::testing::LuaTest {
protected:
    // The managers keep their state in statics, so each test starts by pointing the folders and
    // settings at its own temporary tree and resetting whatever an earlier test left. The binders
    // run last, on that fresh state.
    AssetsBindingTest() {
        citadel::engine::Application::SetPersistentFolder(dir / "data");
        citadel::engine::Application::SetStreamingFolder(dir / "pkg");
        citadel::engine::SettingsStore::SetDefaultPath(dir / "settings.db");
        AssetConst::ResetForTests();
        BundleCfg::ResetForTests();
        BundleManager::ResetForTests();
        citadel::engine::BackgroundWork::Reset();
        LocalizeMgr::ResetForTests();
        AssetManager::DestroyInstance();
        citadel::assets::Bind_AssetConst(state);
        citadel::assets::Bind_Asset(state);
        citadel::assets::Bind_Bundle(state);
        citadel::assets::Bind_BundleCfg(state);
        citadel::assets::Bind_BundleInfo(state);
        citadel::assets::Bind_BundleManager(state);
        citadel::assets::Bind_AssetManager(state);
        citadel::localization::Bind_LocalizeMgr(state);
        // Taken after the binders have run, so that whatever references they hold belong to the
        // starting count.
        baseline = state.ReferenceCount();
    }
    // Runs before the LuaTest part is destroyed and before dir goes, so the managers let go of
    // script callbacks and files while the Lua state and the folder still exist.
    ~AssetsBindingTest() override {
        AssetManager::DestroyInstance();
        BundleManager::ResetForTests();
        citadel::engine::BackgroundWork::Reset();
        LocalizeMgr::ResetForTests();
        BundleCfg::ResetForTests();
        AssetConst::ResetForTests();
    }

    // Plays frames until the Lua expression is true: background results are delivered first, then
    // the manager's update. The frame time is 0, so waiting adds no time to what the manager
    // measures. After 2000 rounds, each at least a millisecond long, it gives up.
    void StepUntil(const std::string& condition) {
        for (int i = 0; i < 2000 && !Eval<bool>(condition); ++i) {
            citadel::engine::BackgroundWork::Deliver();
            BundleManager::Update(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Evaluated once more because the loop also ends on its count. A fatal assertion in a
        // helper returns from the helper alone, so the calling test carries on after a failure
        // here.
        ASSERT_TRUE(Eval<bool>(condition)) << condition;
    }

    citadel::testing::TempDir dir;
};

// StrToDic drops the extension on both sides of the colon, so "ui/a.png:ui/b.png" is read back as
// "ui/a" giving "ui/b". StringKeyVerToDic makes integer keys, which is why the script asks for
// k[2] and not k["2"].
TEST_F(AssetsBindingTest, ConstantsPathsAndConvertersFromScripts) {
    Run(R"(
        ext = AssetConst.BUNDLE_EXTENSION
        cache = AssetConst.GetCacheURI(3)
        local m = AssetConst.StrToDic("ui/a.png:ui/b.png")
        pair = m["ui/a"]
        local k = AssetConst.StringKeyVerToDic("1@#@Hello&#&2@#@World")
        key2 = k[2]
        AssetConst.localStreamURI = "/elsewhere/and/"
        streaming = AssetConst.GetBundleStreamingPath("lua/launch", ".respak")
        dir = AssetConst.GetAssetDir(AssetType.lua)
    )");
    EXPECT_EQ(Eval<std::string>("ext"), ".respak");
    // The slash binds tighter than the plus, so this is the data folder's path with "/assets/3/"
    // appended as text.
    EXPECT_EQ(Eval<std::string>("cache"), dir / "data" + "/assets/3/");
    EXPECT_EQ(Eval<std::string>("pair"), "ui/b");
    EXPECT_EQ(Eval<std::string>("key2"), "World");
    EXPECT_EQ(Eval<std::string>("streaming"), "/elsewhere/and/lua/launch.respak");
    // The script's assignment must reach the C++ value itself and not just a field of the Lua
    // table.
    EXPECT_EQ(AssetConst::localStreamURI(), "/elsewhere/and/");
    EXPECT_EQ(Eval<std::string>("dir"), "Lua/");
}

TEST_F(AssetsBindingTest, AbsentOrEmptyTextsGiveEmptyMaps) {
    // Covers nil, an empty string and no argument at all. Each has to give a real, empty table, so
    // that scripts can index or iterate the result without checking it for nil first.
    for (const char* call : {"AssetConst.StrToDic(nil)", "AssetConst.StrToDic('')", "AssetConst.StrToDic()",
                             "AssetConst.StringKeyVerToDic(nil)", "AssetConst.StringKeyVerToDic('')"}) {
        EXPECT_EQ(ErrorOf(std::string("map = ") + call), "") << call;
        EXPECT_TRUE(Eval<bool>("type(map) == 'table' and next(map) == nil")) << call;
    }
}

TEST_F(AssetsBindingTest, ScriptsReadAndWriteTheCatalogueAndBundleManagerState) {
    // Set before the script runs, because a cache path written from Lua is stored together with
    // the bundle's current version, here 7.
    BundleCfg::SetBundleVersion("ui/a", 7);
    // With true, GetBundleInfo creates the record and files it in lower case, so "UI/Main" turns
    // up under "ui/main". With false it looks up an existing record, and the last lookup shows
    // that _tempBundle is searched too.
    Run(R"(
        local GF = GameFramework
        nullHash = GF.BundleCfg.Null_Hash
        sameAsVersionZero = GF.BundleCfg.Null_Hash == GF.BundleCfg.ToHash(0)
        GF.BundleCfg._LoadTypeMap = {["ui/a"] = GF.Bundle_Load_Type.Remote_Only}
        policy = GF.BundleCfg.GetBundleLoadType("ui/a")
        GF.BundleCfg._CacheBundlePathMap = {["ui/a"] = "/cache/ui/a.respak"}
        memo = GF.BundleCfg._CacheBundlePathMap["ui/a"]
        local info = GF.BundleManager.GetBundleInfo("UI/Main", true)
        recorded = GF.BundleManager._bundleCache["ui/main"] == info
        sweeping = GF.BundleManager._isUpdate
        GF.BundleManager._tempBundle = {["ui/new"] = GF.BundleInfo("ui/new")}
        found = GF.BundleManager.GetBundleInfo("ui/new", false).path
        notOpened = info:GetBundle() == nil
    )");
    // Version 0 hashes to four zero words, which print as 32 zeros. That is why Null_Hash and
    // ToHash(0) compare equal in the script.
    EXPECT_EQ(Eval<std::string>("nullHash"), std::string(32, '0'));
    EXPECT_TRUE(Eval<bool>("sameAsVersionZero"));
    EXPECT_EQ(Eval<int>("policy"), Remote_Only);
    EXPECT_EQ(BundleCfg::_LoadTypeMap.at("ui/a"), Remote_Only);
    EXPECT_EQ(Eval<std::string>("memo"), "/cache/ui/a.respak");
    EXPECT_EQ(BundleCfg::_CacheBundlePathMap.at("ui/a").version, 7u);  // stored for the current version
    EXPECT_TRUE(Eval<bool>("recorded"));
    EXPECT_FALSE(Eval<bool>("sweeping"));
    EXPECT_EQ(Eval<std::string>("found"), "ui/new");
    EXPECT_TRUE(Eval<bool>("notOpened"));
}

// The script-facing operations that read a file by path read only inside
// the client's folders.
TEST_F(AssetsBindingTest, FilesReadByPathMustLieInTheClientsFolders) {
    dir.Write("data/assets/version.txt", "__Version:3\nui/a:3:10\n");
    dir.Write("data/labels.json", R"({"OK": {"EN": "OK"}})");
    // These copies have the same well-formed content as the ones inside, so a refusal below can
    // come from their place alone.
    dir.Write("elsewhere/version.txt", "__Version:3\nui/a:3:10\n");
    dir.Write("elsewhere/labels.json", R"({"OK": {"EN": "OK"}})");
    // Long brackets keep the paths free of Lua escape handling. Both names are globals, so the
    // chunks that follow can use them.
    Run("inside = [[" + (dir / "data") + "]]; outside = [[" + (dir / "elsewhere") + "]]");
    Run(R"(
        catalogue = GameFramework.BundleCfg.InitRemoteBundleVersion(3, inside .. "/assets/version.txt")
        digest = AssetConst.GetMD5(inside .. "/labels.json")
        labels = GameFramework.LocalizeMgr.ReadJsonByFile(inside .. "/labels.json").OK.EN
    )");
    EXPECT_TRUE(Eval<bool>("catalogue"));
    EXPECT_EQ(Eval<std::string>("digest").size(), 32u);
    EXPECT_EQ(Eval<std::string>("labels"), "OK");
    // The last case starts with the allowed folder and climbs out through "..", so comparing the
    // beginning of the text would not be enough to refuse it. The searched words are the part of
    // the message that all four refusals share.
    for (const char* call : {"GameFramework.BundleCfg.InitRemoteBundleVersion(3, outside .. '/version.txt')",
                             "AssetConst.GetMD5(outside .. '/labels.json')",
                             "GameFramework.LocalizeMgr.ReadJsonByFile(outside .. '/labels.json')",
                             "AssetConst.GetMD5(inside .. '/../elsewhere/labels.json')"})
        EXPECT_NE(ErrorOf(call).find("file path \""), std::string::npos) << call;
}

// An exception thrown in C++ has to reach the script as an ordinary Lua error with its text
// intact. The last check compares the whole message, including the chunk name and line that Lua
// puts in front.
TEST_F(AssetsBindingTest, ConverterFailuresArriveAsLuaErrors) {
    EXPECT_NE(ErrorOf("AssetConst.StrToDic('no-colon')").find("no \":\" in entry \"no-colon\""), std::string::npos);
    EXPECT_NE(ErrorOf("AssetConst.StringKeyVerToDic('x@#@y')").find("Input string was not in a correct format"),
              std::string::npos);
    EXPECT_EQ(ErrorOf("AssetConst.AESEncrypt('')"), "test:1: null0");
}

TEST_F(AssetsBindingTest, ScriptRequestsAnAssetAndReleasesIt) {
    // The asset is named after the last part of the bundle path. The request for "UI/Main" names
    // no asset, so it has to find "main" in the bundle by itself.
    citadel::bundle::RespakBuilder builder("ui/main");
    builder.Add("main", "txt", "hello from ui/main");
    dir.Write("pkg/and/ui/main.respak", builder.Build());
    BundleCfg::Init(1);
    AssetManager::CreateInstance(false);
    // The script marks the bundle as packaged and the package list as read, since this test writes
    // no list file. The callback stores the text in the global got, which StepUntil watches.
    Run(R"(
        local GF = GameFramework
        GF.BundleCfg.SetStreamingBundle("UI/Main", true)
        GF.BundleCfg._IsStreamingFileInit = true
        GF.AssetManager.Instance:GetAssetAsync("UI/Main", function(asset) got = asset.text end)
    )");
    StepUntil("got ~= nil");
    EXPECT_EQ(Eval<std::string>("got"), "hello from ui/main");
    Run(R"(
        local bundle = GameFramework.BundleManager.GetBundleInfo("ui/main", false):GetBundle()
        bundleName, holdsMain = bundle.name, bundle:Contains("main")
    )");
    EXPECT_EQ(Eval<std::string>("bundleName"), "ui/main");
    EXPECT_TRUE(Eval<bool>("holdsMain"));
    Run("GameFramework.AssetManager.Instance:ReleaseAsset('ui/main')");
    // One request and one release bring the count to 0. The record is still found without being
    // created, so dropping the last reference does not remove it at once.
    EXPECT_EQ(Eval<int>("GameFramework.BundleManager.GetBundleInfo('ui/main', false).reference"), 0);
    EXPECT_EQ(Eval<int>("GameFramework.BundleManager.CacheTime"), 100);
}

TEST_F(AssetsBindingTest, LanguageManagerFromScripts) {
    BundleCfg::SetStreamingBundle("ui/lang_th/main", true);
    BundleCfg::_IsStreamingFileInit = true;
    BundleCfg::Init(1);
    // Set on both sides of Init, so the flag is true for the script whatever Init does to it.
    BundleCfg::_IsStreamingFileInit = true;
    // Only the Thai copy "ui/lang_th/main" is marked as packaged. The path handed back has the
    // language folder put in after "UI" and keeps the caller's capitals. RestoreLF turns "[ascii =
    // 10]" into character 10, the line feed.
    Run(R"(
        local L = GameFramework.LocalizeMgr
        L.Init()
        L.CurLocalize = "TH"
        lang = L.CurLocalize
        path = L.GetLocalizePath("UI/Main")
        restored = L.RestoreLF("A[ascii = 10]B")
    )");
    EXPECT_EQ(Eval<std::string>("lang"), "TH");
    EXPECT_EQ(Eval<std::string>("path"), "UI/lang_th/Main");
    EXPECT_EQ(Eval<std::string>("restored"), "A\nB");
}

}  // namespace
}  // namespace GameFramework

namespace GameFramework {
namespace {

TEST_F(AssetsBindingTest, AssetManagerAnswersStaticStyleCallsThroughItsInstance) {
    // Must come before CreateInstance: a call with a dot has no object of its own and depends on
    // the instance, so without one it has to raise an error.
    EXPECT_NE(ErrorOf("GameFramework.AssetManager.GetAssetAsync('ui/x', function() end)").find("no instance"),
              std::string::npos);
    citadel::bundle::RespakBuilder builder("config/demotext");
    builder.Add("demotext", "txt", "static style");
    dir.Write("pkg/and/config/demotext.respak", builder.Build());
    BundleCfg::Init(1);
    AssetManager::CreateInstance(false);
    // After the synchronous load is released, IsGetReady still answers true, because the bundle
    // stays loaded for a while at zero references. The asynchronous callback releases its own
    // reference, again with a dot call.
    Run(R"(
        local M = GameFramework.AssetManager
        sync = M.Instance:GetAsset("Config/DemoText").text
        M.Instance:ReleaseAsset("Config/DemoText")
        ready = M.IsGetReady("config/demotext")
        M.GetAssetAsync("Config/DemoText", function(asset) got = asset.text; M.ReleaseAsset("Config/DemoText") end)
    )");
    StepUntil("got ~= nil");
    EXPECT_EQ(Eval<std::string>("got"), "static style");
    EXPECT_EQ(Eval<std::string>("sync"), "static style");
    EXPECT_TRUE(Eval<bool>("ready"));
    // Two loads and two releases, half of them through the instance and half without it, must
    // balance on the same count.
    EXPECT_EQ(BundleManager::GetBundleInfo("config/demotext", false)->reference, 0);
}

TEST_F(AssetsBindingTest, LoadSceneAsyncGivesScriptsAnOperationThatEndsWithTheSceneActive) {
    // The registry is emptied first so that BindAll adds the engine's classes alone, and emptied
    // again afterwards so that nothing stays registered for later tests.
    citadel::lua::LuaBindings::Clear();
    citadel::engine::RegisterEngineBindings();
    citadel::lua::LuaBindings::BindAll(state);
    citadel::lua::LuaBindings::Clear();
    citadel::engine::ResetEngine();
    // Just these two scenes are registered, so the request for "Nowhere" has nothing to load.
    citadel::engine::SceneManager::RegisterScene("Battle");
    citadel::engine::SceneManager::RegisterScene("Camp");
    AssetManager::CreateInstance(false);
    citadel::engine::FrameDriver driver;
    Run(R"(
        local M = GameFramework.AssetManager
        battle = M.LoadSceneAsync("Battle")
        camp = M.Instance:LoadSceneAsync("Camp")
        missing = M.LoadSceneAsync("Nowhere")
        active = {}
        battle:OnDone(function() active[#active + 1] = SceneManager.GetActiveSceneName() end)
        camp:OnDone(function() active[#active + 1] = SceneManager.GetActiveSceneName() end)
        startDone = battle.done
    )");
    driver.RunDeterministic(4, 0.02f);
    EXPECT_FALSE(Eval<bool>("startDone"));
    EXPECT_TRUE(Eval<bool>("battle.done and camp.done"));
    // Each callback notes the active scene at the moment its own load ends. If both ran after the
    // second load, the list would read "Camp,Camp".
    EXPECT_EQ(Eval<std::string>("table.concat(active, ',')"), "Battle,Camp");
    // A load that fails still becomes done, so a script waiting on it does not wait forever; the
    // error text tells it apart from a success.
    EXPECT_TRUE(Eval<bool>("missing.done"));
    EXPECT_NE(Eval<std::string>("missing.error"), "");
    // Lua globals would otherwise keep the operations and their callbacks alive past the engine
    // reset.
    Run("battle, camp, missing, active = nil, nil, nil, nil");
    citadel::engine::ResetEngine();
}

}  // namespace
}  // namespace GameFramework

/*
 * Checks how AssetManager hands out assets, once over real bundles and once as AssetManagerEditor,
 * which stands in when local assets are used. A request registers a waiter, and its callback runs
 * only while later frames are stepped, so the tests alternate between requests and steps. The
 * references taken on the way are read from BundleManager's bundle info. The manager is a
 * singleton, so each fixture destroys the old one before it creates its own and destroys that
 * again at the end.
 */
#include <gtest/gtest.h>

#include "assets/AssetManager.h"
#include "support/LogCapture.h"
#include "BundleFixture.h"

namespace GameFramework {
namespace {

// Packages three small bundles and lists them as streaming bundles, so requests can be answered
// from the fixture's own files.
class AssetManagerTest : public testing::BundleFixture {
protected:
    void SetUp() override {
        BundleFixture::SetUp();
        BundleCfg::Init(1);
        BundleCfg::_IsStreamingFileInit = true;
        for (const char* path : {"ui/main", "terrains/t1", "shader/shader"}) {
            Package(path, testing::BundleBytes(path, std::string("main of ") + path));
            BundleCfg::SetStreamingBundle(path, true);
        }
        // Packages "shader/shader" a second time, now with three assets in place of the single
        // text from the loop. "notes" is a text on purpose, for the test that GetShader refuses
        // it.
        citadel::bundle::RespakBuilder shaders("shader/shader");
        shaders.Add("shader", "txt", "main");
        shaders.Add("lit", "shader", "lit source");
        shaders.Add("notes", "txt", "not a shader");
        Package("shader/shader", shaders.Build());
        AssetManager::DestroyInstance();
        // The argument false selects loading from bundles. The editor fixture below passes true.
        AssetManager::CreateInstance(false);
        manager = AssetManager::Instance();
    }
    void TearDown() override {
        // The manager goes before the base fixture takes down the bundle state it works on.
        AssetManager::DestroyInstance();
        BundleFixture::TearDown();
    }

    // Points to the singleton and does not own it; it is valid from SetUp until TearDown.
    AssetManager* manager = nullptr;
};

// Path case does not matter: "UI/Main" and "ui/main" wait under one key and receive the same Asset
// object. Each request still counts for itself, so two releases are needed.
TEST_F(AssetManagerTest, TwoSpellingsShareOneLoadAndHoldTwoReferences) {
    AssetPtr first;
    AssetPtr second;
    int calls = 0;
    manager->GetAssetAsync("UI/Main", [&](AssetPtr a) { first = a; ++calls; });
    manager->GetAssetAsync("ui/main", [&](AssetPtr a) { second = a; ++calls; });
    EXPECT_EQ(manager->WaitingCount("ui/main"), 2u);
    // No callback runs inside GetAssetAsync; the answers need stepped frames.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(StepUntil([&] { return calls == 2; }));
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->text(), "main of ui/main");
    const auto info = BundleManager::GetBundleInfo("ui/main", false);
    EXPECT_EQ(info->reference, 2);
    manager->ReleaseAsset("ui/main");
    manager->ReleaseAsset("UI/MAIN");
    EXPECT_EQ(info->reference, 0);
    // The unload countdown stands at 100 once the last reference is gone; the bundle is not
    // dropped at that moment.
    EXPECT_EQ(info->timeToUnload, 100);
}

// A caller can rely on its callback never running before GetAssetAsync returns, even when the
// bundle is already loaded. One more frame is then enough.
TEST_F(AssetManagerTest, AnswerForALoadedBundleStillComesInALaterFrame) {
    int calls = 0;
    manager->GetAssetAsync("ui/main", [&](AssetPtr) { ++calls; });
    ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
    manager->GetAssetAsync("ui/main", [&](AssetPtr) { ++calls; });
    EXPECT_EQ(calls, 1);
    Step(1);
    EXPECT_EQ(calls, 2);
}

TEST_F(AssetManagerTest, WithdrawingTheOnlyRequestDropsTheWaiterAndOneReference) {
    int calls = 0;
    // The callback is kept in a variable so that the request and its withdrawal pass the same one.
    AssetCallback onDone = [&](AssetPtr) { ++calls; };
    manager->GetAssetAsync("ui/main", onDone);
    const auto info = BundleManager::GetBundleInfo("ui/main", false);
    EXPECT_EQ(info->reference, 2);  // the load's and the request's
    manager->ReleaseAsset("ui/main", onDone);
    EXPECT_EQ(info->reference, 1);  // the request's own stays
    EXPECT_EQ(info->WaiterCount(), 0u);
    // Twenty frames give the load time to finish, so a waiter that was wrongly kept would show up
    // as a call.
    Step(20);
    EXPECT_EQ(calls, 0);
}

TEST_F(AssetManagerTest, FailedRequestsGetNothingAndKeepNoReference) {
    BundleCfg::SetBundleLoadType("ui/absent", Remote_Only);
    int calls = 0;
    // Starts as a real asset, so a null afterwards proves that the callback ran and was given
    // null.
    AssetPtr got = std::make_shared<citadel::bundle::Asset>("x", "txt", "");
    manager->GetAssetAsync("ui/absent", [&](AssetPtr a) { got = a; ++calls; });
    manager->GetAssetAsync("ui/absent", [&](AssetPtr) { ++calls; });
    ASSERT_TRUE(StepUntil([&] { return calls == 2; }));
    EXPECT_EQ(got, nullptr);
    // The failed requests give back what they took, so callers must not release them. The
    // synchronous GetAsset differs, as its own test shows.
    EXPECT_EQ(BundleManager::GetBundleInfo("ui/absent", false)->reference, 0);
}

TEST_F(AssetManagerTest, CloseAfterUseFollowsTheTopDirectory) {
    // With this default on, the bundle under "ui" is closed once its asset is handed out, while
    // the one under "terrains" stays open.
    manager->DefaultUnloadBundle = true;
    AssetPtr ui;
    AssetPtr terrain;
    manager->GetAssetAsync("ui/main", [&](AssetPtr a) { ui = a; });
    manager->GetAssetAsync("Terrains/T1", [&](AssetPtr a) { terrain = a; });
    ASSERT_TRUE(StepUntil([&] { return ui && terrain; }));
    const auto uiInfo = BundleManager::GetBundleInfo("ui/main", false);
    const auto terrainInfo = BundleManager::GetBundleInfo("terrains/t1", false);
    // The bundle may be gone or merely closed, and both are accepted. The info still counts as
    // loaded and the asset keeps its text, so closing does not take the asset away.
    EXPECT_FALSE(uiInfo->GetBundle() && uiInfo->GetBundle()->IsAlive());
    EXPECT_TRUE(uiInfo->IsLoaded());
    EXPECT_EQ(ui->text(), "main of ui/main");
    EXPECT_TRUE(terrainInfo->GetBundle()->IsAlive());
    EXPECT_TRUE(manager->IsUnloadBundle("UI"));
    EXPECT_FALSE(manager->IsUnloadBundle("terrains"));
}

TEST_F(AssetManagerTest, SyncAssetTakesAReferenceEvenWhenItFails) {
    const auto asset = manager->GetAsset("UI/Main", "extra/other");
    ASSERT_TRUE(asset);
    // Only the last part of "extra/other" names the asset.
    EXPECT_EQ(asset->text(), "other of ui/main");
    EXPECT_TRUE(manager->IsAssetLoaded("ui/main"));
    EXPECT_EQ(manager->GetAsset("ui/absent"), nullptr);
    // Even a null result leaves one reference behind, so each GetAsset has to be matched by a
    // release.
    EXPECT_EQ(BundleManager::GetBundleInfo("ui/absent", false)->reference, 1);
}

// An asset of another type and a name that does not exist both give null, so a caller cannot tell
// the two apart.
TEST_F(AssetManagerTest, ShadersOnlyWhenTheAssetIsAShader) {
    ASSERT_TRUE(manager->GetShader("lit"));
    EXPECT_EQ(manager->GetShader("lit")->text(), "lit source");
    EXPECT_EQ(manager->GetShader("notes"), nullptr);
    EXPECT_EQ(manager->GetShader("none"), nullptr);
}

// Clear drops the waiters, and their callbacks are not called with null either.
TEST_F(AssetManagerTest, ClearForgetsWaitingRequests) {
    int calls = 0;
    manager->GetAssetAsync("ui/main", [&](AssetPtr) { ++calls; });
    manager->Clear({});
    Step(20);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(manager->WaitingCount("ui/main"), 0u);
}

// The first callback releases the asset and clears the manager while the answers are still being
// given out. The second callback must run all the same, so handing out answers cannot depend on a
// waiting list that Clear empties.
TEST_F(AssetManagerTest, ScriptCallbackThatReleasesDuringTheAnswerIsSafe) {
    int calls = 0;
    manager->GetAssetAsync("ui/main", [&](AssetPtr) {
        ++calls;
        manager->ReleaseAsset("ui/main");
        manager->Clear({});
    });
    manager->GetAssetAsync("ui/main", [&](AssetPtr) { ++calls; });
    ASSERT_TRUE(StepUntil([&] { return calls == 2; }));
}

}  // namespace
}  // namespace GameFramework

#include "platform/engine/Engine.h"
#include "platform/engine/FrameDriver.h"

namespace GameFramework {
namespace {

// Covers the variant that loads no bundles. Its delay is measured in engine time, so the engine is
// reset before and after each test.
class AssetManagerEditorTest : public testing::BundleFixture {
protected:
    void SetUp() override {
        citadel::engine::ResetEngine();
        BundleFixture::SetUp();
        citadel::engine::Application::SetDataFolder(dir / "app");
        // This list is static and would otherwise carry paths over from an earlier test.
        AssetManagerEditor::UseAssetPath_dic.clear();
        AssetManager::DestroyInstance();
        AssetManager::CreateInstance(true);
        manager = AssetManager::Instance();
    }
    void TearDown() override {
        AssetManager::DestroyInstance();
        BundleFixture::TearDown();
        citadel::engine::ResetEngine();
    }
    AssetManager* manager = nullptr;
};

// Frames of 0.05 seconds bracket the delay: after one frame 0.05 seconds have passed and nothing
// is answered, after three it is 0.15 and the answer has come.
TEST_F(AssetManagerEditorTest, LocalAssetsAnswerNothingAfterATenthOfASecond) {
    ASSERT_TRUE(dynamic_cast<AssetManagerEditor*>(manager));
    EXPECT_TRUE(AssetManager::useLocalAsset);
    int calls = 0;
    AssetPtr got = std::make_shared<citadel::bundle::Asset>("x", "txt", "");
    // The path holds one backslash. It is recorded as "UI/Main", with a forward slash but its
    // capitals kept.
    manager->GetAssetAsync("UI\\Main", [&](AssetPtr a) { got = a; ++calls; });
    citadel::engine::FrameDriver driver;
    driver.RunDeterministic(1, 0.05f);
    EXPECT_EQ(calls, 0);
    driver.RunDeterministic(2, 0.05f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(AssetManagerEditor::UseAssetPath_dic, std::vector<std::string>{"UI/Main"});
    EXPECT_TRUE(BundleManager::_bundleCache.empty());  // no bundle is touched
}

TEST_F(AssetManagerEditorTest, SourceFilesAreFoundBesideTheirFolder) {
    dir.Write("app/Res/UI/Main.prefab", "x");
    dir.Write("app/Res/UI/Main.prefab.meta", "x");
    // Other has only its .meta file, which does not count as an asset, so the check for it below
    // is false.
    dir.Write("app/Res/UI/Other.prefab.meta", "x");
    EXPECT_TRUE(manager->IsGetReady("UI/Main"));
    EXPECT_FALSE(manager->IsAssetLoaded("UI/Other"));
    // The result starts at "Assets/" and not at the data folder on disk, and it carries the
    // extension that was found.
    EXPECT_EQ(AssetManagerEditor::GetEditorResPath("UI/Main"), "Assets/Res/UI/Main.prefab");
    EXPECT_EQ(manager->GetAsset("UI/Main", "icon"), nullptr);
    // The named asset is recorded beside its path: "icon" replaces "Main" and gives "UI/icon". It
    // is noted although GetAsset returned null.
    EXPECT_EQ(AssetManagerEditor::UseAssetPath_dic, (std::vector<std::string>{"UI/Main", "UI/icon"}));
}

}  // namespace
}  // namespace GameFramework

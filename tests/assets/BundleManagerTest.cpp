/*
 * Drives BundleManager step by step and checks when loads are reported, how references hold off an
 * unload, and what survives a failure or a clear. Loads and releases change records in the
 * manager's static cache; the sweep over that cache then counts down, unloads and calls waiters in
 * later steps. The tests therefore assert exact step counts instead of waiting on time. The last
 * test replaces the fixture's stepping with passes of the game loop hub.
 */
#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "assets/BundleManager.h"
#include "support/LogCapture.h"

namespace GameFramework {
namespace {

class BundleManagerTest : public testing::BundleFixture {
protected:
    void SetUp() override {
        BundleFixture::SetUp();
        BundleCfg::Init(1);
        BundleCfg::_IsStreamingFileInit = true;  // only these three ship in the package
        for (const char* path : {"ui/main", "lua/launch", "ui/other"}) {
            Package(path, testing::BundleBytes(path));
            BundleCfg::SetStreamingBundle(path, true);
        }
    }

    // Loads `path` asynchronously and steps until its waiter ran.
    BundleInfoPtr LoadedRecord(const std::string& path) {
        // The load takes one reference that this helper does not give back, so callers start
        // counting from 1. EXPECT is used because ASSERT needs a function that returns void.
        bool done = false;
        BundleManager::LoadBundleAsync(path, [&done](BundleInfoPtr) { done = true; });
        EXPECT_TRUE(StepUntil([&] { return done; }));
        return BundleManager::GetBundleInfo(path, false);
    }
};

TEST_F(BundleManagerTest, CompletionComesFromTheSweepNeverFromTheRequest) {
    const auto loaded = LoadedRecord("ui/main");
    ASSERT_TRUE(loaded->IsLoaded());
    bool called = false;
    // The bundle is already loaded and the path differs in case, yet the request joins the same
    // record and its waiter still waits for the next step.
    BundleManager::LoadBundleAsync("UI/Main", [&called](BundleInfoPtr) { called = true; });
    EXPECT_FALSE(called);
    Step(1);
    EXPECT_TRUE(called);
    EXPECT_EQ(loaded->reference, 2);
}

TEST_F(BundleManagerTest, ReleasedBundleUnloadsInTheHundredthStepUnlessRetained) {
    const auto info = LoadedRecord("ui/main");
    info->RetainBundle(1);
    EXPECT_EQ(info->reference, 2);
    // The load and the retain make 2, so the second release reaches 0 and starts the countdown at
    // 100.
    BundleManager::ReleaseBundle("ui/main", 1);
    BundleManager::ReleaseBundle("ui/main", 1);
    EXPECT_EQ(info->timeToUnload, 100);
    Step(50);
    // A retain with 50 steps left cancels the countdown, shown as -1, so 200 more steps unload
    // nothing.
    BundleManager::RetainBundle("ui/main", 1);
    EXPECT_EQ(info->timeToUnload, -1);
    Step(200);
    EXPECT_TRUE(info->IsLoaded());

    // Releasing 5 when 1 is held stops at 0 instead of going to -4, and the countdown starts again
    // from the full 100.
    BundleManager::ReleaseBundle("ui/main", 5);
    EXPECT_EQ(info->reference, 0);
    Step(99);
    EXPECT_TRUE(info->IsLoaded());
    Step(1);
    EXPECT_FALSE(info->IsLoaded());
    EXPECT_EQ(BundleManager::GetBundleInfo("ui/main", false), info);  // the record stays
}

TEST_F(BundleManagerTest, ImmediateReleaseUnloadsAtOnceAndALateLoadUnloadsInItsOwnStep) {
    const auto info = LoadedRecord("ui/main");
    BundleManager::ReleaseBundle("ui/main", 1, true);
    EXPECT_FALSE(info->IsLoaded());

    int waiterRuns = 0;
    BundleManager::LoadBundleAsync("ui/other", [&](BundleInfoPtr record) {
        ++waiterRuns;
        EXPECT_TRUE(record->IsLoaded());  // waiters see the bundle before it goes
    });
    const auto other = BundleManager::GetBundleInfo("ui/other", false);
    // The count falls from 1 to 0 while the load is still running, so the unload has to wait until
    // the load ends and its waiter has run.
    other->ReleaseBundle(1, true);  // released before the load ends
    ASSERT_TRUE(StepUntil([&] { return waiterRuns == 1; }));
    EXPECT_FALSE(other->IsLoaded());
}

TEST_F(BundleManagerTest, FailureIsHeldTenFramesAndThenToldToEveryWaiter) {
    int first = 0;
    int second = 0;
    citadel::testing::LogCapture log;
    BundleCfg::SetBundleLoadType("ui/missing", Remote_Only);
    BundleManager::LoadBundleAsync("ui/missing", [&](BundleInfoPtr) { ++first; });
    const auto info = BundleManager::GetBundleInfo("ui/missing", false);
    Step(1);
    ASSERT_TRUE(info->InLoadErrorTime());
    EXPECT_EQ(log.Count(citadel::engine::LogKind::Error), 1u);
    BundleManager::LoadBundleAsync("ui/missing", [&](BundleInfoPtr) { ++second; });
    EXPECT_EQ(info->loader, nullptr);  // no new load during the hold
    // One failing step plus these 8 make 9, so the waiters stay silent; the next step is the tenth
    // and runs both.
    Step(8);  // the hold spans ten steps, the failing one included
    EXPECT_EQ(first + second, 0);
    Step(1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(info->reference, 2);  // references stay with their holders
    EXPECT_FALSE(info->InLoadErrorTime());
}

TEST_F(BundleManagerTest, ClearKeepsTheListedBundlesWhateverTheirCase) {
    LoadedRecord("lua/launch");
    LoadedRecord("ui/main");
    BundleManager::Clear({"Lua/Launch"});
    EXPECT_NE(BundleManager::GetBundleInfo("lua/launch", false), nullptr);
    EXPECT_EQ(BundleManager::GetBundleInfo("ui/main", false), nullptr);
}

TEST_F(BundleManagerTest, WaiterThatClearsTheManagerDuringTheSweepIsSafe) {
    int calls = 0;
    BundleManager::LoadBundleAsync("ui/main", [&](BundleInfoPtr info) {
        ++calls;
        // This empties the cache while the sweep is walking it; the record handed to the waiter
        // stays readable but is marked disposed.
        BundleManager::Clear({});
        EXPECT_TRUE(info->IsDisposed());
    });
    BundleManager::LoadBundleAsync("ui/other", [&](BundleInfoPtr) { ++calls; });
    ASSERT_TRUE(StepUntil([&] { return calls >= 1; }));
    Step(3);
    EXPECT_TRUE(BundleManager::_bundleCache.empty());
}

TEST_F(BundleManagerTest, RecordsMadeDuringTheSweepAreSteppedFromTheNextFrame) {
    bool inner = false;
    LoadedRecord("ui/main");
    BundleManager::LoadBundleAsync("ui/main", [&](BundleInfoPtr) {
        // Asked for from inside the sweep, the new record is parked in _tempBundle and joins
        // _bundleCache by the end of the step.
        BundleManager::LoadBundleAsync("ui/other", [&](BundleInfoPtr) { inner = true; });
        EXPECT_EQ(BundleManager::_tempBundle.size(), 1u);
    });
    Step(1);
    EXPECT_TRUE(BundleManager::_tempBundle.empty());
    EXPECT_EQ(BundleManager::_bundleCache.count("ui/other"), 1u);
    EXPECT_TRUE(StepUntil([&] { return inner; }));
}

TEST_F(BundleManagerTest, NamedAssetsAndClosingTheFileKeepTheMainAsset) {
    const auto info = LoadedRecord("ui/main");
    const auto main = info->GetAsset();
    ASSERT_TRUE(main);
    EXPECT_EQ(info->GetAssetByName("main"), main);
    EXPECT_EQ(info->GetAssetByName("Extra/Other")->text(), "other of ui/main");
    BundleManager::UnLoadBundleData("ui/main");
    EXPECT_TRUE(info->IsLoaded());
    EXPECT_EQ(info->GetAsset(), main);
    // The same name was found above, so null shows that named lookups need the open file while the
    // main asset does not.
    EXPECT_EQ(info->GetAssetByName("extra/other"), nullptr);
}

TEST_F(BundleManagerTest, UnloadUnusedDropsIdleRecordsOnly) {
    LoadedRecord("ui/main");
    // Passing true creates the record without loading it; with false there would be nothing to
    // drop.
    BundleManager::GetBundleInfo("ui/idle", true);
    BundleManager::UnloadUnusedBundle();
    EXPECT_NE(BundleManager::GetBundleInfo("ui/main", false), nullptr);
    EXPECT_EQ(BundleManager::GetBundleInfo("ui/idle", false), nullptr);
}

TEST_F(BundleManagerTest, ProgressListenerAddedBeforeTheLoaderIsNotCalled) {
    int progressCalls = 0;
    BundleManager::AddLoadProgressEvent("ui/main", [&](float) { ++progressCalls; });
    LoadedRecord("ui/main");
    EXPECT_EQ(progressCalls, 0);
}

TEST_F(BundleManagerTest, OldSteppingAlsoDeliversAndHolds) {
    BundleManager::Test_New_BundleInfo_Update = false;
    const auto info = LoadedRecord("ui/main");
    EXPECT_TRUE(info->IsLoaded());
    int failed = 0;
    BundleCfg::SetBundleLoadType("ui/missing", Remote_Only);
    BundleManager::LoadBundleAsync("ui/missing", [&](BundleInfoPtr) { ++failed; });
    Step(10);  // the old stepping counts the hold from the step after the failure
    EXPECT_EQ(failed, 0);
    // Failure in step 1 plus ten held steps puts the waiter in step 11, one later than with the
    // new stepping.
    Step(1);
    EXPECT_EQ(failed, 1);
}

TEST_F(BundleManagerTest, ReadyMeansLoadedOrALocalCopy) {
    EXPECT_TRUE(BundleManager::IsGetReady("ui/main"));
    EXPECT_FALSE(BundleManager::IsGetReady("ui/absent"));
    EXPECT_FALSE(BundleManager::IsLoading("ui/never"));
    EXPECT_TRUE(BundleManager::DownLoadBundle("ui/main"));
}

}  // namespace
}  // namespace GameFramework

#include "core/runtime/GameLoop.h"
#include "platform/engine/Engine.h"

namespace GameFramework {
namespace {

TEST_F(BundleManagerTest, InitHangsTheSweepOnTheHubOnce) {
    citadel::engine::ResetEngine();
    SetUp();  // the engine reset forgot the folders
    GameLoop::Init();
    auto* hub = GameLoop::Instance();
    ASSERT_NE(hub, nullptr);
    // The hub may already have other updates, so the checks compare with this count; the second
    // Init must add none.
    const auto before = hub->UpdateCount();
    BundleManager::Init();
    BundleManager::Init();
    EXPECT_EQ(hub->UpdateCount(), before + 1);
    bool done = false;
    BundleManager::LoadBundleAsync("ui/main", [&done](BundleInfoPtr) { done = true; });
    // The hub pass runs the sweep here, so StepUntil is not used. The limit of 2000 passes ends
    // the loop if the load does not complete.
    for (int i = 0; i < 2000 && !done; ++i) {
        citadel::engine::BackgroundWork::Deliver();
        hub->RunPass(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(done);
    BundleManager::ResetForTests();
    EXPECT_EQ(hub->UpdateCount(), before);
    citadel::engine::ResetEngine();
}

}  // namespace
}  // namespace GameFramework

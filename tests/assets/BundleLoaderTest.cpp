/*
 * Drives bundle loading from request to opened bundle, with a local HTTP server in the role of the
 * content server. A test puts files on the server, in the package or in the store folder, sets
 * versions and a load policy, and requests a bundle through BundleManager. Frames are then stepped
 * by hand, which delivers background results and advances the time-outs. Besides the loaded text,
 * the tests check what is left behind: store files, version records, requests made and the count
 * of download slots in use.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "assets/BundleLoader.h"
#include "assets/BundleManager.h"
#include "platform/bundle/BundleCache.h"
#include "platform/engine/SettingsStore.h"
#include "support/HttpTestServer.h"
#include "support/LogCapture.h"
#include "support/ScopedLimits.h"
#include "BundleFixture.h"

namespace GameFramework {
namespace {

using namespace std::chrono_literals;
using citadel::testing::HttpFault;

// Adds a server with a main and a backup address to the bundle fixture. Time passes for the
// loaders just as far as a test steps it, so a stall of many seconds is played in a few frames.
class BundleLoaderTest : public testing::BundleFixture {
protected:
    // The base set-up resets the static state, so the addresses and the catalogue version have to
    // be set after it.
    void SetUp() override {
        BundleFixture::SetUp();
        BundleLoader::Config().remoteBundleUrl = server.Url("main/");
        BundleLoader::Config().remoteBundleUrl_backup = server.Url("backup/");
        BundleCfg::SetBundleVersion("__Version", 3);
    }
    // The manager is reset while the server still runs, so downloads in progress are dropped
    // before their other end goes away.
    void TearDown() override {
        BundleManager::ResetForTests();
        server.Stop();
        BundleFixture::TearDown();
    }

    // Serves `bundlePath` at version 3 from `base` ("main" or "backup").
    std::string Serve(const std::string& base, const std::string& bundlePath, const std::string& bytes) {
        // For "ui/x" on "main" the file is put at main/b_3/ui/x.respak. The returned form, with a
        // slash in front, is the request path that SetFault and RequestCount are given.
        const auto at = base + "/b_3/" + bundlePath + ".respak";
        server.Put(at, bytes);
        return "/" + at;
    }

    // Without a size no entry is made in the size map, so the download is not compared with an
    // expected length.
    void InCatalogue(const std::string& bundlePath, std::int64_t size = 0) {
        BundleCfg::SetBundleVersion(bundlePath, 3);
        if (size > 0) BundleCfg::_BundleSizeMap[bundlePath] = size;
    }

    // A record loading `path` with one waiter that keeps what it got.
    BundleInfoPtr Request(const std::string& path, int* calls = nullptr, BundleInfoPtr* got = nullptr) {
        // The callback keeps raw pointers to the caller's variables, so they have to live for as
        // long as the load can still answer.
        BundleManager::LoadBundleAsync(path, [calls, got](BundleInfoPtr info) {
            if (calls) ++*calls;
            if (got) *got = std::move(info);
        });
        // The request has already created the record, so the lookup need not create one.
        return BundleManager::GetBundleInfo(path, false);
    }

    static BundleLoaderRemote* Remote(const BundleInfoPtr& info) {
        // Gives null when the bundle is being loaded in some other way, which tests use to check
        // the choice of loader.
        return dynamic_cast<BundleLoaderRemote*>(info->loader.get());
    }

    // Lists every regular file below the store folder by name, so partly written downloads would
    // show up beside finished ones. If the folder does not exist, the error code ends the loop and
    // the list is empty.
    std::vector<std::string> StoreLeftovers() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(AssetConst::Bundle_Cache_Path(), ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file()) names.push_back(it->path().filename().string());
        return names;
    }

    citadel::testing::HttpTestServer server{64};
};

TEST_F(BundleLoaderTest, StoreModeDownloadReplacesTheStoreFileAndRecordsTheVersion) {
    const auto bytes = testing::BundleBytes("ui/main", "fresh");
    Serve("main", "ui/main", bytes);
    InCatalogue("ui/main", static_cast<std::int64_t>(bytes.size()));
    // An older file lies at the target, but no version is recorded for it. It must not count as
    // cached, and the download has to replace it.
    dir.Write("data/assets/remote_bundle/ui/main.respak", "old and broken");
    BundleCfg::SetBundleLoadType("ui/main", Cache_Priority);
    int calls = 0;
    const auto info = Request("UI/Main", &calls);
    ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
    ASSERT_TRUE(info->IsLoaded());
    EXPECT_EQ(info->GetAsset()->text(), "fresh");
    EXPECT_EQ(BundleCfg::GetCacheBundleVersion("ui/main"), 3u);
    EXPECT_EQ(citadel::engine::SettingsStore::Default().GetInt("ui/main"), 3);
    // One file remains, so no temporary file of the download is left next to it.
    EXPECT_EQ(StoreLeftovers(), std::vector<std::string>{"main.respak"});
    EXPECT_EQ(BundleLoader::Loading_Count, 0);
}

TEST_F(BundleLoaderTest, RemoteOnlyInStoreModeOpensTheStoredFile) {
    Serve("main", "lua/main", testing::BundleBytes("lua/main", "remote"));
    InCatalogue("lua/main");
    BundleCfg::SetBundleLoadType("lua/main", Remote_Only);
    int calls = 0;
    const auto info = Request("lua/main", &calls);
    // Remote_Only goes straight to the remote loader, without looking for a local copy first. The
    // finished download is still opened from the store.
    ASSERT_TRUE(dynamic_cast<BundleLoaderRemote*>(info->loader.get()));
    ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
    ASSERT_TRUE(info->IsLoaded());
    EXPECT_EQ(info->GetAsset()->text(), "remote");
}

TEST_F(BundleLoaderTest, FailedOrOversizedDownloadsLeaveNoFileAndRecordNothing) {
    struct Case {
        const char* name;
        HttpFault fault;
        std::int64_t catalogueSize;
        std::string body;
    };
    const auto good = testing::BundleBytes("ui/x", "good");
    HttpFault cut;
    // Ends the connection after 20 bytes, in the middle of the body.
    cut.closeAfterBytes = 20;
    HttpFault notFound;
    notFound.status = 404;
    // A fetch streams under the catalogue's size, or the largest bundle when
    // the catalogue gives none.
    citadel::testing::ScopedBuildSetting largest("bundle_max_bytes", "1048576");
    const auto goodSize = static_cast<std::int64_t>(good.size());
    // The third case serves an undamaged bundle that is one byte shorter than the catalogue says.
    // The fourth arrives complete but cannot be opened as a bundle. In the endless cases the fetch
    // has to stop itself, at 1 MiB without a catalogue size or at the given size.
    const Case cases[] = {
        {"closed mid-body", cut, 0, good},
        {"error status", notFound, 0, good},
        {"size differs from the catalogue", HttpFault{}, goodSize + 1, good},
        {"not a bundle", HttpFault{}, 0, std::string(100, 'x')},
        {"endless body, no size in the catalogue", HttpFault{.endlessBody = true}, 0, good},
        {"endless body past the catalogue's size", HttpFault{.endlessBody = true}, goodSize, good},
        {"announces 3 GiB", HttpFault{.announcedLength = std::int64_t{3} << 30, .endlessBody = true}, 0, good},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same bundle path, so the error state, versions and sizes of the
        // previous case must be cleared first.
        BundleManager::ResetForTests();
        BundleCfg::ResetForTests();
        BundleLoader::Config().remoteBundleUrl = server.Url("main/");
        InCatalogue("ui/x", c.catalogueSize);
        BundleCfg::SetBundleLoadType("ui/x", Remote_Only);
        const auto url = Serve("main", "ui/x", c.body);
        server.ClearFaults();
        server.SetFault(url, c.fault);
        // The server's filler count keeps growing over the cases, so each one looks at the
        // difference.
        const std::int64_t fillerBefore = server.FillerBytesSent();
        citadel::testing::LogCapture log;
        int calls = 0;
        const auto info = Request("ui/x", &calls);
        ASSERT_TRUE(StepUntil([&] { return info->InLoadErrorTime(); }));
        EXPECT_TRUE(log.Contains("LoadAsync ui/x error:net error download: " + server.Url("main/b_3/ui/x.respak")));
        EXPECT_TRUE(StoreLeftovers().empty());
        EXPECT_EQ(BundleCfg::GetCacheBundleVersion("ui/x"), 0u);
        EXPECT_EQ(BundleLoader::Loading_Count, 0);
        // Cut soon after the limit: the socket buffers hold the rest.
        EXPECT_LT(server.FillerBytesSent() - fillerBefore, std::int64_t{64} << 20);
    }
}

TEST_F(BundleLoaderTest, ABundleFetchKeepsTheFreeSpaceReserve) {
    const auto bytes = testing::BundleBytes("ui/x", "good");
    Serve("main", "ui/x", bytes);
    InCatalogue("ui/x", static_cast<std::int64_t>(bytes.size()));
    BundleCfg::SetBundleLoadType("ui/x", Remote_Only);
    citadel::testing::ScopedBuildSetting reserve("disk_free_reserve_bytes", "104857600");
    // Leaves 10 bytes above the reserve of 104857600. The bundle is larger than that, so fetching
    // it would cut into the reserve.
    citadel::testing::ScopedFreeSpace disk(104857600 + 10);
    citadel::testing::LogCapture log;
    const auto info = Request("ui/x");
    ASSERT_TRUE(StepUntil([&] { return info->InLoadErrorTime(); }));
    EXPECT_TRUE(log.Contains("not enough free disk space"));
    EXPECT_TRUE(StoreLeftovers().empty());
}

TEST_F(BundleLoaderTest, ErrorAnswerGoesToTheBackupOnce) {
    const auto mainUrl = Serve("main", "ui/x", testing::BundleBytes("ui/x"));
    HttpFault failing;
    failing.status = 500;
    server.SetFault(mainUrl, failing);
    const auto backupUrl = Serve("backup", "ui/x", testing::BundleBytes("ui/x", "from backup"));
    InCatalogue("ui/x");
    BundleCfg::SetBundleLoadType("ui/x", Remote_Only);
    int calls = 0;
    const auto info = Request("ui/x", &calls);
    ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
    ASSERT_TRUE(info->IsLoaded());
    EXPECT_EQ(info->GetAsset()->text(), "from backup");
    // An error answer is not tried again at the same address: one request to main, then one to the
    // backup. A stalled download, in contrast, is repeated at main.
    EXPECT_EQ(server.RequestCount(mainUrl), 1u);
    EXPECT_EQ(server.RequestCount(backupUrl), 1u);
}

TEST_F(BundleLoaderTest, ErrorAnswerWithoutBackupEndsTheLoad) {
    // An empty backup address and one equal to the main address both mean there is nowhere else to
    // go. The second must not lead to another request to the server that just failed.
    for (const std::string& backup : {std::string(), server.Url("main/")}) {
        BundleManager::ResetForTests();
        BundleLoader::Config().remoteBundleUrl = server.Url("main/");
        BundleLoader::Config().remoteBundleUrl_backup = backup;
        const auto mainUrl = Serve("main", "ui/y", "");
        HttpFault failing;
        failing.status = 503;
        server.SetFault(mainUrl, failing);
        InCatalogue("ui/y");
        BundleCfg::SetBundleLoadType("ui/y", Remote_Only);
        // The server's counts carry over from the first round, so the check is for exactly one
        // more request.
        const auto before = server.RequestCount(mainUrl);
        const auto info = Request("ui/y");
        ASSERT_TRUE(StepUntil([&] { return info->InLoadErrorTime(); }));
        EXPECT_EQ(server.RequestCount(mainUrl), before + 1);
    }
}

// A download that stalls before its first byte is given up after half the
// time-out; one that has started receiving, after the whole time-out.
struct StallCase {
    const char* name;
    std::chrono::milliseconds stallBeforeHeaders;
    std::chrono::milliseconds stallAfterFirstBytes;
    std::size_t firstBytes;
    int quietSeconds;  // stepped without a time-out being counted
};

// Combines the loader fixture with a parameter, so both kinds of stall run through the same test
// body.
class BundleStallTest : public BundleLoaderTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(BundleStallTest, IsTimedOutOnceItsQuietTimeHasPassed) {
    const StallCase& stallCase = GetParam();
    const std::string path = std::string("ui/") + stallCase.name;
    const auto url = Serve("main", path, testing::BundleBytes(path, std::string(4000, 'b')));
    HttpFault stall;
    stall.stallBeforeHeaders = stallCase.stallBeforeHeaders;
    stall.stallAfterFirstBytes = stallCase.stallAfterFirstBytes;
    stall.firstBytes = stallCase.firstBytes;
    server.SetFault(url, stall);
    InCatalogue(path);
    BundleCfg::SetBundleLoadType(path, Remote_Only);
    const auto info = Request(path);
    auto* loader = Remote(info);
    ASSERT_NE(loader, nullptr);
    if (stallCase.firstBytes > 0) {
        // Waits until the loader has counted the first bytes, because from then on the longer
        // limit applies. These steps have a frame time of 0 and add nothing to the quiet time.
        ASSERT_TRUE(StepUntil([&] { return loader->_lastDownByte == stallCase.firstBytes; }));
    }
    // The limit has to be passed, not just reached. Before any byte, five frames of one second are
    // still allowed and the sixth counts as a time-out; after the first bytes it is ten and the
    // eleventh.
    Step(stallCase.quietSeconds, 1.0f);
    EXPECT_EQ(loader->_timeOutNum, 0);
    Step(1, 1.0f);
    EXPECT_EQ(loader->_timeOutNum, 1);
    // A time-out leads to another attempt, so the loader goes on loading and keeps its slot.
    EXPECT_TRUE(loader->IsLoading());
    EXPECT_EQ(BundleLoader::Loading_Count, 1);
}

// The case name ends up both in the bundle path and in the test's name, so it has to consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stalls, BundleStallTest,
                         ::testing::Values(StallCase{"before_bytes", 60s, 0s, 0, 5},
                                           StallCase{"after_bytes", 0ms, 60s, 16, 10}),
                         [](const ::testing::TestParamInfo<StallCase>& param) { return std::string(param.param.name); });

TEST_F(BundleLoaderTest, StalledDownloadIsTriedSixTimesThenOnceAtTheBackup) {
    const auto mainUrl = Serve("main", "ui/t", testing::BundleBytes("ui/t"));
    const auto backupUrl = Serve("backup", "ui/t", testing::BundleBytes("ui/t"));
    HttpFault stall;
    stall.stallBeforeHeaders = 60s;
    server.SetFault(mainUrl, stall);
    server.SetFault(backupUrl, stall);
    InCatalogue("ui/t");
    BundleCfg::SetBundleLoadType("ui/t", Remote_Only);
    citadel::testing::LogCapture log;
    const auto info = Request("ui/t");
    // Counts both addresses together, since the seventh attempt goes to a different one from the
    // first six.
    const auto attempts = [&] { return server.RequestCount(mainUrl) + server.RequestCount(backupUrl); };
    for (std::size_t attempt = 1; attempt <= 7; ++attempt) {
        // Each attempt has reached the server before its time-out is stepped.
        ASSERT_TRUE(StepUntil([&] { return attempts() == attempt; })) << attempt;
        ASSERT_FALSE(info->InLoadErrorTime()) << attempt;
        // A single frame of 6 s passes the 5 s limit for a download without any bytes, so each
        // round of the loop causes exactly one time-out. After the seventh no attempt is left and
        // the load fails.
        Step(1, 6.0f);
    }
    EXPECT_TRUE(info->InLoadErrorTime());
    EXPECT_TRUE(log.Contains(" timeout:" + server.Url("backup/b_3/ui/t.respak")));
    EXPECT_EQ(server.RequestCount(mainUrl), 6u);
    EXPECT_EQ(server.RequestCount(backupUrl), 1u);
    EXPECT_EQ(BundleLoader::Loading_Count, 0);
}

// At most 30 downloads run at a time. All of them stall, so none finishes and gives its slot to
// the last one by itself.
TEST_F(BundleLoaderTest, TheThirtyFirstDownloadWaitsForASlot) {
    HttpFault stall;
    stall.stallBeforeHeaders = 60s;
    std::vector<BundleInfoPtr> infos;
    for (int i = 0; i < 31; ++i) {
        const auto path = "ui/n" + std::to_string(i);
        server.SetFault(Serve("main", path, testing::BundleBytes(path)), stall);
        InCatalogue(path);
        BundleCfg::SetBundleLoadType(path, Remote_Only);
        infos.push_back(Request(path));
    }
    EXPECT_EQ(BundleLoader::Loading_Count, 30);
    auto* last = Remote(infos.back());
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->_waitForSend);
    EXPECT_TRUE(last->IsLoading());
    Step(3, 1.0f);  // the waiting one gathers no stall time
    EXPECT_TRUE(last->_waitForSend);
    EXPECT_FALSE(infos.back()->InLoadErrorTime());

    // The argument names what to keep. The 30 running downloads are dropped and the waiting one
    // stays; it holds no slot, so the count falls to 0.
    BundleManager::Clear({"ui/n30"});  // frees every other slot
    EXPECT_EQ(BundleLoader::Loading_Count, 0);
    Step(1, 1.0f);
    EXPECT_FALSE(last->_waitForSend);
    EXPECT_EQ(BundleLoader::Loading_Count, 1);
    // The waiting loader takes its slot in this step, and the second that the step lasted is not
    // counted against it.
    EXPECT_EQ(last->_sameByteTime, 0.0f);
    Step(5, 1.0f);
    EXPECT_EQ(last->_timeOutNum, 0);  // fresh counters: 5 s, not 8
}

TEST_F(BundleLoaderTest, BundleOutsideTheCatalogueFailsAtTheNextStep) {
    BundleCfg::Init(0);
    // Reading a list that does not exist ends the state in which every bundle counts as packaged.
    // With no catalogue entry either, the bundle is unknown.
    BundleCfg::InitStreamingFile(std::string("none"));
    BundleCfg::SetBundleLoadType("ui/none", Remote_Only);
    citadel::testing::LogCapture log;
    const auto info = Request("ui/none");
    // The failure is held back until the next step, so the caller has its record in hand before
    // the error arrives.
    EXPECT_FALSE(info->InLoadErrorTime());
    Step(1);
    EXPECT_TRUE(info->InLoadErrorTime());
    EXPECT_TRUE(log.Contains("LoadAsync ui/none error:don't has bundle: ui/none"));
}

TEST_F(BundleLoaderTest, UnsafeBundlePathsAreNeverFetchedOrOpened) {
    // The path gets a catalogue version like any other bundle, so nothing but its form stands in
    // the way of a download.
    BundleCfg::SetBundleVersion("../x", 3);
    BundleCfg::SetBundleLoadType("../x", Remote_Only);
    citadel::testing::LogCapture log;
    const auto info = Request("../x");
    Step(1);
    EXPECT_TRUE(info->InLoadErrorTime());
    EXPECT_TRUE(log.Contains("refused bundle path: ../x"));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(BundleLoaderTest, PackagedCopyLoadsWhenTheStoreFileIsGone) {
    BundleCfg::Init(3);
    // No package list is read here, so the copy counts as packaged at version 3 from Init, which
    // equals the catalogue's.
    Package("ui/p", testing::BundleBytes("ui/p", "packaged"));
    InCatalogue("ui/p");
    BundleCfg::SaveCacheBunldeVersion("ui/p", 3);  // record current, file missing
    // Cache_Priority tries the store first. The record promises a file that is missing, and the
    // load has to move on to the packaged copy without asking the server.
    BundleCfg::SetBundleLoadType("ui/p", Cache_Priority);
    int calls = 0;
    const auto info = Request("ui/p", &calls);
    ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
    EXPECT_EQ(info->GetAsset()->text(), "packaged");
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(BundleLoaderTest, UnpackedUpdateCopyComesFirstForLocalPriority) {
    BundleCfg::Init(3);
    Package("ui/u", testing::BundleBytes("ui/u", "packaged"));
    // Lies directly under data/assets and not in remote_bundle, where downloads are stored. With
    // the default policy this copy wins over the packaged one.
    dir.Write("data/assets/ui/u.respak", testing::BundleBytes("ui/u", "update"));
    const auto info = BundleManager::LoadBundle("ui/u");
    ASSERT_TRUE(info->IsLoaded());
    EXPECT_EQ(info->GetAsset()->text(), "update");
}

TEST_F(BundleLoaderTest, SyncLoadWithoutLocalCopyReturnsNothingAndDownloadsNothing) {
    InCatalogue("ui/r");
    // The same policy would let an asynchronous load download the bundle. A synchronous call
    // cannot wait for that, so it returns a record that is not loaded.
    BundleCfg::SetBundleLoadType("ui/r", Cache_Priority);
    const auto info = BundleManager::LoadBundle("ui/r");
    EXPECT_FALSE(info->IsLoaded());
    // The caller's reference is counted even though nothing was loaded.
    EXPECT_EQ(info->reference, 1);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(BundleLoaderTest, EncryptedPackagedCopyIsDecipheredFromMemory) {
    // Set before the request, because the flag decides which loader the record gets.
    AssetConst::IOS_Assets_UseXXtea = true;
    BundleCfg::Init(3);
    Package("ui/e", AssetConst::AESEncrypt(testing::BundleBytes("ui/e", "secret")));
    int calls = 0;
    const auto info = Request("ui/e", &calls);
    ASSERT_TRUE(dynamic_cast<BundleLoaderDecrypt*>(info->loader.get()));
    ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
    ASSERT_TRUE(info->IsLoaded());
    EXPECT_EQ(info->GetAsset()->text(), "secret");

    // With this flag the packaged file is looked up under ENCRYPT_BUNDLE_EXTENSION, so "ui/f" is
    // read from ui/f.autorotation. This part also covers the synchronous way through deciphering.
    AssetConst::IOS_Assets_ChangeName = true;
    AssetConst::ENCRYPT_BUNDLE_EXTENSION = ".autorotation";
    dir.Write("pkg/and/ui/f.autorotation", AssetConst::AESEncrypt(testing::BundleBytes("ui/f", "renamed")));
    const auto renamed = BundleManager::LoadBundle("ui/f");
    ASSERT_TRUE(renamed->IsLoaded());
    EXPECT_EQ(renamed->GetAsset()->text(), "renamed");
}

TEST_F(BundleLoaderTest, DamagedEncryptedCopyFallsBackToTheDownload) {
    AssetConst::IOS_Assets_UseXXtea = true;
    BundleCfg::Init(3);
    // Plain text where an encrypted bundle is expected. Deciphering fails, and since the catalogue
    // lists the bundle, the load continues with the download and does not end in an error.
    Package("ui/d", "not encrypted at all");
    InCatalogue("ui/d");
    Serve("main", "ui/d", testing::BundleBytes("ui/d", "downloaded"));
    int calls = 0;
    const auto info = Request("ui/d", &calls);
    ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
    ASSERT_TRUE(info->IsLoaded());
    EXPECT_EQ(info->GetAsset()->text(), "downloaded");
}

TEST_F(BundleLoaderTest, SecondLoadAsyncWhileLoadingIsRefused) {
    Serve("main", "ui/z", testing::BundleBytes("ui/z"));
    InCatalogue("ui/z");
    // Built by hand, so the manager has no record of it and the test has to dispose of it itself.
    // Disposal during the download must return the slot.
    auto loader = std::make_shared<BundleLoaderRemote>("ui/z");
    loader->LoadAsync([&](BundlePtr) {});
    citadel::testing::LogCapture log;
    // A loader serves one request at a time. Accepting a second callback would displace the one
    // still waiting for its answer.
    EXPECT_FALSE(loader->TrySetCallback([&](BundlePtr) {}));
    EXPECT_TRUE(log.Contains("error: assetbundle request is exist, can't LoadAnync again"));
    loader->Dispose();
    EXPECT_EQ(BundleLoader::Loading_Count, 0);
}

TEST_F(BundleLoaderTest, RemoteAddressFollowsTheContentServerLayout) {
    BundleCfg::SetBundleVersion("lua/launch", 57);
    // The folder b_57 comes from the bundle's own version, while the catalogue's "__Version" is 3
    // in this fixture. The name given to the constructor has capitals, but the address is in lower
    // case.
    BundleLoaderRemote loader("Lua/Launch");
    EXPECT_EQ(loader.GetRemotePath("lua/launch"), server.Url("main/") + "b_57/lua/launch.respak");
}

}  // namespace
}  // namespace GameFramework

namespace GameFramework {
namespace {

TEST_F(BundleLoaderTest, EngineCacheModeStoresTheDownloadInTheVersionedCache) {
    citadel::bundle::BundleCache::SetRoot(dir / "engine-cache");
    // In this mode a download ends up in the versioned engine cache and not in the store folder.
    // The lookup through BundleCfg must then give the very file the cache holds for version 3.
    BundleManager::ReqBundleType = 1;
    Serve("main", "ui/c", testing::BundleBytes("ui/c", "cached"));
    InCatalogue("ui/c");
    BundleCfg::SetBundleLoadType("ui/c", Cache_Priority);
    int calls = 0;
    const auto info = Request("ui/c", &calls);
    ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
    ASSERT_TRUE(info->IsLoaded());
    EXPECT_EQ(info->GetAsset()->text(), "cached");
    EXPECT_TRUE(citadel::bundle::BundleCache::IsVersionCached("ui/c", BundleCfg::ToHash(3), BundleCfg::BundleCacheName));
    EXPECT_EQ(BundleCfg::GetBundleCachePath("ui/c"),
              citadel::bundle::BundleCache::FilePath("ui/c", BundleCfg::ToHash(3), BundleCfg::BundleCacheName));
    // The cache root is global and the fixture's tear-down does not set it back, so later tests
    // would otherwise point into a deleted folder.
    citadel::bundle::BundleCache::SetRoot("");
}

}  // namespace
}  // namespace GameFramework

/*
 * Checks how the catalogue of bundle versions decides where a bundle may be taken from. Versions
 * come from three sides: the remote catalogue, the package and the record of cached copies in the
 * settings. A packaged or cached copy counts as valid when its version is not behind the
 * catalogue's. The tests set those versions directly or through small files, then ask for
 * validity, cache paths and load policy.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "assets/BundleCfg.h"
#include "assets/BundleManager.h"
#include "platform/bundle/BundleCache.h"
#include "platform/engine/RegularFile.h"
#include "platform/engine/Resources.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/SettingsStore.h"
#include "support/LogCapture.h"
#include "BundleFixture.h"

namespace GameFramework {
namespace {

using citadel::engine::SettingsStore;

class BundleCfgTest : public testing::BundleFixture {
protected:
    // Always writes the same file, so a second call replaces the text of the first.
    std::string Catalogue(const std::string& text) { return dir.Write("data/version.txt", text); }
};

TEST_F(BundleCfgTest, RemoteCatalogueSetsVersionsSizesAndThePolicy) {
    // Mixes the three line endings, CR LF, CR alone and LF alone, and each must separate lines.
    // The last entry has no size, which reads back as 0.
    const auto path = Catalogue("__Version:57\r\nlua/launch:57:913\rui/common:41:655\nterrains/terrains:12\n");
    ASSERT_TRUE(BundleCfg::InitRemoteBundleVersion(57, path));
    EXPECT_EQ(BundleCfg::GetBundleVersion("__Version"), 57u);
    EXPECT_EQ(BundleCfg::GetBundleVersion("lua/launch"), 57u);
    EXPECT_EQ(BundleCfg::GetBundleSize("lua/launch"), 913);
    EXPECT_EQ(BundleCfg::GetBundleVersion("terrains/terrains"), 12u);
    EXPECT_EQ(BundleCfg::GetBundleSize("terrains/terrains"), 0);
    // Accepting a catalogue also switches the default policy, which is Local_Priority until then.
    EXPECT_EQ(BundleCfg::BundleLoadType, Cache_Priority);
    EXPECT_TRUE(BundleCfg::HasBundle("UI/Common"));
}

// Every refusal here returns false, whereas a malformed line throws. The version set first and the
// default policy must survive all of them.
TEST_F(BundleCfgTest, MismatchingOrMissingCatalogueChangesNothing) {
    BundleCfg::SetBundleVersion("ui/common", 3);
    EXPECT_FALSE(BundleCfg::InitRemoteBundleVersion(58, Catalogue("__Version:57\nui/common:41\n")));
    EXPECT_FALSE(BundleCfg::InitRemoteBundleVersion(58, dir / "data/none.txt"));
    EXPECT_FALSE(BundleCfg::InitRemoteBundleVersion(58, Catalogue("")));
    // Opening a named pipe for reading blocks until somebody writes to it, so the file's kind has
    // to be checked before it is read.
    const std::string fifo = dir / "data/fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(BundleCfg::InitRemoteBundleVersion(58, fifo)) << "refused, not waited on";
    const std::string huge = Catalogue("__Version:58\nui/common:41\n");
    // One byte over the limit. The text at the start is still a matching catalogue, so its size is
    // what gets it refused.
    std::filesystem::resize_file(huge, citadel::engine::kMaxCatalogueFileBytes + 1);  // sparse
    EXPECT_FALSE(BundleCfg::InitRemoteBundleVersion(58, huge));
    EXPECT_EQ(BundleCfg::GetBundleVersion("ui/common"), 3u);
    EXPECT_EQ(BundleCfg::BundleLoadType, Local_Priority);
}

TEST_F(BundleCfgTest, BadLineFailsTheCallAndAppliesNothing) {
    BundleCfg::SetBundleVersion("a", 1);
    // The line for "a" is correct and comes before the broken one, yet its 7 and 70 must not be
    // applied. Parsing has to finish before anything is stored.
    const auto path = Catalogue("__Version:9\na:7:70\nb:x\n");
    EXPECT_THROW(BundleCfg::InitRemoteBundleVersion(9, path), citadel::ScriptError);
    EXPECT_EQ(BundleCfg::GetBundleVersion("a"), 1u);
    EXPECT_EQ(BundleCfg::GetBundleSize("a"), 0);
    EXPECT_EQ(BundleCfg::GetBundleVersion("__Version"), 0u);
    EXPECT_THROW(BundleCfg::InitRemoteBundleVersion(9, Catalogue("__Version:9\n../../x:1\n")), citadel::ScriptError);
}

TEST_F(BundleCfgTest, StreamingVersionBeforeAndAfterThePackageList) {
    // Until the package list is read, any bundle counts as packaged at the version given to Init.
    // That makes 5 valid with no catalogue entry and outdated once the catalogue says 6.
    BundleCfg::Init(5);
    EXPECT_TRUE(BundleCfg::IsStreamingBunldeValid("ui/anything"));
    BundleCfg::SetBundleVersion("ui/anything", 6);
    EXPECT_FALSE(BundleCfg::IsStreamingBunldeValid("ui/anything"));

    dir.Write("res/streaming_file.txt", "lua/launch;ui/main\n");
    citadel::engine::Resources::SetRoot(dir / "res");
    BundleCfg::InitStreamingFile();
    EXPECT_EQ(BundleCfg::GetStreamingBundleVersion("lua/launch"), 5u);
    EXPECT_EQ(BundleCfg::GetStreamingBundleVersion("ui/main"), 0u);  // the entry is "ui/main\n"
    EXPECT_EQ(BundleCfg::GetStreamingBundleVersion("ui/other"), 0u);
    // The resource root is global and the fixture does not restore it.
    citadel::engine::Resources::SetRoot("");
}

// A failed read still ends the state in which every bundle counts as packaged, so the client does
// not rely on copies nobody listed.
TEST_F(BundleCfgTest, MissingPackageListIsLoggedAndCountsNothingAsPackaged) {
    citadel::testing::LogCapture log;
    BundleCfg::Init(5);
    BundleCfg::InitStreamingFile(std::string("no_such_list"));
    EXPECT_TRUE(log.Contains(" error InitStreamingFile"));
    EXPECT_FALSE(BundleCfg::IsStreamingBunldeValid("lua/launch"));
}

TEST_F(BundleCfgTest, CacheValidityNeedsARecordAtLeastCurrent) {
    BundleCfg::SetBundleVersion("ui/main", 4);
    EXPECT_FALSE(BundleCfg::IsCacheBunldeValid("ui/main"));
    BundleCfg::SaveCacheBunldeVersion("UI/Main", 4);
    EXPECT_TRUE(BundleCfg::IsCacheBunldeValid("ui/main"));
    EXPECT_EQ(SettingsStore::Default().GetInt("ui/main"), 4);
    // An absent record reads as 0, which would equal this current version. It must still not pass
    // for a cached copy.
    BundleCfg::SetBundleVersion("zero", 0);
    EXPECT_FALSE(BundleCfg::IsCacheBunldeValid("zero"));
}

TEST_F(BundleCfgTest, SaveWithVersionZeroRecordsTheCurrentVersion) {
    BundleCfg::SetBundleVersion("ui/main", 7);
    BundleCfg::SaveCacheBunldeVersion("ui/main", 0);
    EXPECT_EQ(BundleCfg::GetCacheBundleVersion("ui/main"), 7u);
}

TEST_F(BundleCfgTest, CachePathIsNeverAnsweredFromAMemoOlderThanTheCatalogue) {
    BundleCfg::SetBundleVersion("ui/main", 1);
    BundleCfg::SaveCacheBunldeVersion("ui/main", 1);
    const auto first = BundleCfg::GetBundleCachePath("ui/main");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, AssetConst::Bundle_Cache_Path() + "ui/main.respak");
    // Raising the version makes the remembered path outdated. Once version 2 is recorded the same
    // path returns, because names in the store folder carry no version.
    BundleCfg::SetBundleVersion("ui/main", 2);
    EXPECT_FALSE(BundleCfg::GetBundleCachePath("ui/main"));
    BundleCfg::SaveCacheBunldeVersion("ui/main", 2);
    EXPECT_EQ(BundleCfg::GetBundleCachePath("ui/main"), first);
}

TEST_F(BundleCfgTest, EngineCacheModeNeedsTheCurrentVersionCached) {
    citadel::bundle::BundleCache::SetRoot(dir / "engine-cache");
    // Selects the engine's versioned cache in place of the store folder. There the settings record
    // is not enough: the path stays empty until the file itself is stored under the hash of
    // version 3.
    BundleManager::ReqBundleType = 1;
    BundleCfg::SetBundleVersion("ui/main", 3);
    BundleCfg::SaveCacheBunldeVersion("ui/main", 3);
    EXPECT_FALSE(BundleCfg::GetBundleCachePath("ui/main"));
    const auto source = dir.Write("dl.respak", testing::BundleBytes("ui/main"));
    ASSERT_TRUE(citadel::bundle::BundleCache::Store("ui/main", BundleCfg::ToHash(3), source, BundleCfg::BundleCacheName));
    const auto path = BundleCfg::GetBundleCachePath("ui/main");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, citadel::bundle::BundleCache::Root() + "ui/main/" + BundleCfg::ToHash(3).ToString() + "/__data");
    citadel::bundle::BundleCache::SetRoot("");
}

TEST_F(BundleCfgTest, UnsafeBundlePathsHaveNoCachePath) {
    // Recorded as cached first, so the empty answer comes from the path and not from a missing
    // record.
    BundleCfg::SaveCacheBunldeVersion("../escape", 1);
    EXPECT_FALSE(BundleCfg::GetBundleCachePath("../escape"));
    EXPECT_FALSE(BundleCfg::GetBundleCachePath("/abs"));
}

TEST_F(BundleCfgTest, LoadTypePerBundleElseTheDefault) {
    BundleCfg::SetBundleLoadType("Lua/Launch", Remote_Only);
    EXPECT_EQ(BundleCfg::GetBundleLoadType("lua/launch"), Remote_Only);
    EXPECT_EQ(BundleCfg::GetBundleLoadType("ui/main"), Local_Priority);
    // The version goes into the last of the four words, and the other three stay zero.
    EXPECT_EQ(BundleCfg::ToHash(5), citadel::bundle::Hash128::FromWords(0, 0, 0, 5));
}

}  // namespace
}  // namespace GameFramework

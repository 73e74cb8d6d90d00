/*
 * Checks the bundle cache on disk: hash text, where a stored version lands, clearing old versions,
 * and refusal of names that would leave the cache folder. The cache root is state shared by the
 * whole class, so the fixture points it at a temporary folder before a test and unsets it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/bundle/BundleCache.h"
#include "support/TempDir.h"

namespace citadel::bundle {
namespace {

class BundleCacheTest : public ::testing::Test {
protected:
    void SetUp() override { BundleCache::SetRoot(dir / "cache"); }
    void TearDown() override { BundleCache::SetRoot({}); }

    // Version n is a file holding "v" and n, stored under a hash whose last word is n.
    std::string StoreVersion(const std::string& bundle, std::uint32_t version) {
        const auto source = dir.Write("download.tmp", "v" + std::to_string(version));
        EXPECT_TRUE(BundleCache::Store(bundle, Hash128::FromWords(0, 0, 0, version), source));
        return *BundleCache::FilePath(bundle, Hash128::FromWords(0, 0, 0, version));
    }

    testing::TempDir dir;
};

TEST_F(BundleCacheTest, HashTextIsThirtyTwoHexDigitsAndParsesBack) {
    const auto hash = Hash128::FromWords(0, 0, 0, 57);
    // 57 is 0x39, and the zero words before it keep their eight digits each.
    EXPECT_EQ(hash.ToString(), "00000000000000000000000000000039");
    EXPECT_EQ(Hash128::Parse(hash.ToString()), hash);
    const auto mixed = Hash128::FromWords(0xdeadbeef, 1, 0xffffffff, 0);
    EXPECT_EQ(Hash128::Parse(mixed.ToString()), mixed);
    for (const char* bad : {"", "39", "0000000000000000000000000000003G", "00000000000000000000000000000039 "})
        EXPECT_FALSE(Hash128::Parse(bad)) << bad;
}

TEST_F(BundleCacheTest, VersionsLiveSideBySideUntilTheOthersAreCleared) {
    const auto v1 = StoreVersion("ui/main", 1);
    const auto v2 = StoreVersion("ui/main", 2);
    const auto nested = StoreVersion("ui/main/extra", 1);
    EXPECT_EQ(v2, dir / "cache/ui/main/00000000000000000000000000000002/__data");
    EXPECT_TRUE(BundleCache::IsVersionCached("ui/main", Hash128::FromWords(0, 0, 0, 1)));
    EXPECT_TRUE(BundleCache::IsVersionCached("ui/main", Hash128::FromWords(0, 0, 0, 2)));

    // Version 1 goes and version 2 stays; "extra" sits beside the version folders, but its name is
    // not a hash, so it must survive.
    EXPECT_TRUE(BundleCache::ClearOtherCachedVersions("ui/main", Hash128::FromWords(0, 0, 0, 2)));
    EXPECT_FALSE(std::filesystem::exists(v1));
    EXPECT_TRUE(std::filesystem::exists(v2));
    EXPECT_TRUE(std::filesystem::exists(nested)) << "a nested bundle's folder is not a version";
    // Having nothing to clear counts as success.
    EXPECT_TRUE(BundleCache::ClearOtherCachedVersions("never/cached", Hash128{}));
}

TEST_F(BundleCacheTest, PathsLeavingTheCacheAreRefused) {
    const auto hash = Hash128::FromWords(0, 0, 0, 1);
    const auto source = dir.Write("download.tmp", "x");
    // "a/../../b" steps into a, back to the root and then above it; empty and "." segments are
    // refused too, though they would stay inside.
    for (const char* bad : {"../escape", "/abs/path", "a/../../b", "a\\b", "", "a//b", "./a"}) {
        EXPECT_FALSE(BundleCache::FilePath(bad, hash)) << bad;
        EXPECT_FALSE(BundleCache::IsVersionCached(bad, hash)) << bad;
        EXPECT_FALSE(BundleCache::Store(bad, hash, source)) << bad;
        EXPECT_FALSE(BundleCache::ClearOtherCachedVersions(bad, hash)) << bad;
    }
    // The optional file name is checked as well as the bundle name.
    EXPECT_FALSE(BundleCache::FilePath("ok", hash, "../x"));
    // A refused store leaves the downloaded file in place.
    EXPECT_TRUE(std::filesystem::exists(source));
}

TEST_F(BundleCacheTest, WithoutRootNothingIsCached) {
    BundleCache::SetRoot({});
    EXPECT_FALSE(BundleCache::FilePath("ui/main", Hash128{}));
    EXPECT_FALSE(BundleCache::Store("ui/main", Hash128{}, dir.Write("f", "x")));
}

}  // namespace
}  // namespace citadel::bundle

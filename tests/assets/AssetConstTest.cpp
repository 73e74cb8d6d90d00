/*
 * Checks how AssetConst builds folder and bundle paths, reads and writes its text lists, and
 * encrypts and hashes content. The folders are static state derived from the Application folders,
 * so the fixture sets those and resets AssetConst around each of its tests. InitPath then moves a
 * part of that state, which the path tests follow. The list tests fix the separators, the order of
 * entries and the inputs that end in a ScriptError. The layer test at the end needs no folders and
 * runs without the fixture.
 */
#include <gtest/gtest.h>

#include "assets/AssetConst.h"
#include "platform/engine/Application.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/ScriptError.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

using citadel::ScriptError;
using citadel::engine::Application;

class AssetConstTest : public ::testing::Test {
protected:
    void SetUp() override {
        citadel::engine::ClaimMainThread();
        Application::SetPersistentFolder("/data/x");
        Application::SetStreamingFolder("/pkg/streaming");
        // Paths are worked out on first use, so values left by an earlier test have to be dropped
        // before this one asks for them.
        AssetConst::ResetForTests();
    }
    void TearDown() override {
        AssetConst::ResetForTests();
        Application::Reset();
    }
};

TEST_F(AssetConstTest, FoldersComeFromTheApplicationFoldersOnFirstUse) {
    EXPECT_EQ(AssetConst::localCacheURI(), "/data/x/assets/");
    EXPECT_EQ(AssetConst::Bundle_Cache_Path(), "/data/x/assets/remote_bundle/");
    EXPECT_EQ(AssetConst::localStreamURI(), "/pkg/streaming/and/");
}

// Version 3 adds a "3/" level to the update cache, and GetBundleLocalPath follows it. The remote
// store keeps its folder, so bundles there are found under the same path whatever the version.
TEST_F(AssetConstTest, InitPathMovesTheUpdateCacheButNotTheRemoteStore) {
    EXPECT_EQ(AssetConst::GetCacheURI(3), "/data/x/assets/3/");
    AssetConst::InitPath(3);
    EXPECT_EQ(AssetConst::localCacheURI(), "/data/x/assets/3/");
    EXPECT_EQ(AssetConst::Bundle_Cache_Path(), "/data/x/assets/remote_bundle/");
    EXPECT_EQ(AssetConst::GetBundleLocalPath("lua/launch"), "/data/x/assets/3/lua/launch.respak");
    EXPECT_EQ(AssetConst::GetBundleCachePath("lua/launch"), "/data/x/assets/remote_bundle/lua/launch.respak");
}

TEST_F(AssetConstTest, StreamingPathAppendsThePlatformFolderAndTheGivenExtension) {
    EXPECT_EQ(AssetConst::GetBundleStreamingPath("lua/launch", ".respak"), "/pkg/streaming/and/lua/launch.respak");
    // GetEncryptBundleExtension has to return the value assigned here, and GetBundleStreamingPath
    // appends it as given, dot included.
    AssetConst::ENCRYPT_BUNDLE_EXTENSION = ".enc";
    EXPECT_EQ(AssetConst::GetBundleStreamingPath("a", AssetConst::GetEncryptBundleExtension()),
              "/pkg/streaming/and/a.enc");
}

// The two helpers differ in more than name. GetPathWithoutExtension works on the file name and
// joins it to its folder with a slash, so "c.txt" with no folder becomes "/c". RemovePathExtension
// cuts at the last dot of the whole text, so "a.b/c" becomes "a", but a dot in first place is
// kept, as in ".cfg". Both remove just the last extension of "z.tar.gz".
TEST_F(AssetConstTest, PathHelpersCutExtensionsAsDocumented) {
    struct Case {
        const char* in;
        const char* withoutExtension;
        const char* removed;
    };
    const Case cases[] = {
        {"ui/a.png", "ui/a", "ui/a"},
        {"c.txt", "/c", "c"},
        {"a.b/c", "a.b/c", "a"},
        {".cfg", "/", ".cfg"},
        {"x/y/z.tar.gz", "x/y/z.tar", "x/y/z.tar"},
        {"plain", "/plain", "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AssetConst::GetPathWithoutExtension(c.in), c.withoutExtension) << c.in;
        EXPECT_EQ(AssetConst::RemovePathExtension(c.in), c.removed) << c.in;
    }
}

TEST_F(AssetConstTest, AssetDirectoriesAndTypes) {
    EXPECT_EQ(AssetConst::GetAssetDir(shader), "Shader/");
    EXPECT_EQ(AssetConst::GetAssetDir(Video), "Video/");
    // Types without a folder of their own give an empty text and no error.
    EXPECT_EQ(AssetConst::GetAssetDir(StringKey), "");
    EXPECT_EQ(AssetConst::GetAssetDir(def), "");
    const auto all = AssetConst::GetAllType();
    ASSERT_EQ(all.size(), 19u);
    EXPECT_EQ(all.front(), font);
    EXPECT_EQ(all.back(), Video);
}

// Commas separate the pairs and a colon separates the two sides. Both sides lose their extension
// as in GetPathWithoutExtension, which is why "c.txt" has to be looked up as "/c".
TEST_F(AssetConstTest, StrToDicPairsPathsWithoutExtensions) {
    const auto map = AssetConst::StrToDic("ui/a.png:ui/b.png,x/c.txt:y/d.txt");
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(*map.Find("ui/a"), "ui/b");
    EXPECT_EQ(*map.Find("x/c"), "y/d");
    EXPECT_TRUE(AssetConst::StrToDic("").empty());
    EXPECT_EQ(*AssetConst::StrToDic("c.txt:d.txt").Find("/c"), "/d");
}

TEST_F(AssetConstTest, MalformedPairListsFail) {
    // A trailing comma leaves an empty last pair, which is refused and not skipped.
    EXPECT_THROW(AssetConst::StrToDic("a.png:b.png,"), ScriptError);
    EXPECT_THROW(AssetConst::StrToDic("a.png"), ScriptError);
    // The keys differ as written, but both lose their extension and become the same key.
    EXPECT_THROW(AssetConst::StrToDic("a.png:b,a.jpg:c"), ScriptError);
}

// The keys z, a, m are out of alphabetical order on purpose: a sorting map would fail both the
// entry checks and the round trip. What follows the colon, such as "2=20", is kept whole as the
// value.
TEST_F(AssetConstTest, VersionListsRoundTripInInsertionOrder) {
    const auto map = AssetConst::VerToDic("z:1=10|a:2=20|m:3", "|");
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.entries()[0].first, "z");
    EXPECT_EQ(map.entries()[1].second, "2=20");
    EXPECT_EQ(AssetConst::DicToVer(map, "|"), "z:1=10|a:2=20|m:3");
    EXPECT_EQ(AssetConst::DicToVer(OrderedDic(), ","), "");
}

TEST_F(AssetConstTest, RepeatedKeysAreLoggedAndFail) {
    citadel::testing::LogCapture log;
    EXPECT_THROW(AssetConst::VerToDic("a:1,a:2", ","), ScriptError);
    // The repeated key must also reach the log, since the exception check looks only at the type.
    EXPECT_TRUE(log.Contains("repeat path error : a"));
}

// "&#&" separates the entries and "@#@" separates a key from its text. The failing inputs are a
// key that is no number, a key used twice, and a last entry without its separator.
TEST_F(AssetConstTest, StringKeyListsNeedNumericUniqueKeys) {
    const auto map = AssetConst::StringKeyVerToDic("1@#@Hello&#&2@#@World");
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(1), "Hello");
    EXPECT_EQ(map.at(2), "World");
    EXPECT_TRUE(AssetConst::StringKeyVerToDic("").empty());
    EXPECT_THROW(AssetConst::StringKeyVerToDic("x@#@a"), ScriptError);
    EXPECT_THROW(AssetConst::StringKeyVerToDic("1@#@a&#&1@#@b"), ScriptError);
    EXPECT_THROW(AssetConst::StringKeyVerToDic("1@#@a&#&2"), ScriptError);
}

// Both separators are regular expressions: ";+" takes the two semicolons as one break, and the
// second pattern swallows the spaces around "=". An invalid pattern such as "(" surfaces as a
// ScriptError, like a pair without a separator.
TEST_F(AssetConstTest, GeneralPairListsSplitAtPatterns) {
    const auto map = AssetConst::_StrToDic("k1=v1;;k2 = v2", ";+", "\\s*=\\s*");
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(*map.Find("k1"), "v1");
    EXPECT_EQ(*map.Find("k2"), "v2");
    EXPECT_THROW(AssetConst::_StrToDic("a=b", "(", "="), ScriptError);
    EXPECT_THROW(AssetConst::_StrToDic("a", ";", "="), ScriptError);
}

TEST_F(AssetConstTest, AesRoundTripsAndRefusesEmptyInput) {
    const std::string plain = "bundle bytes \x01\x02";
    const auto cipher = AssetConst::AESEncrypt(plain);
    EXPECT_NE(cipher, plain);
    // AES works in blocks of 16 bytes, so the padded result is a multiple of 16 although the plain
    // text is not.
    EXPECT_EQ(cipher.size() % 16, 0u);
    EXPECT_EQ(AssetConst::AESDecrypt(cipher), plain);
    // The message is part of what is checked, so the exception is caught by hand. FAIL covers the
    // case that nothing is thrown.
    try {
        AssetConst::AESEncrypt("");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "null0");
    }
    // This text has 20 bytes, so it cannot be a whole number of blocks.
    EXPECT_THROW(AssetConst::AESDecrypt("not a multiple of 16"), ScriptError);
}

// Fixed texts are checked in both directions. A round trip alone would still pass if both
// functions changed in the same way.
TEST_F(AssetConstTest, SimpleCipherShiftsUnits) {
    EXPECT_EQ(AssetConst::SimpleEncrypt("abc"), "ZGRm");
    EXPECT_EQ(AssetConst::SimpleDecrypt("ZGRm"), "abc");
}

// The expected value is the well-known MD5 of "abc" in lower-case hexadecimal. A file that is not
// there throws and does not give the hash of empty content.
TEST_F(AssetConstTest, Md5OfAFile) {
    citadel::testing::TempDir dir;
    const auto file = dir.Write("f.txt", "abc");
    EXPECT_EQ(AssetConst::GetMD5(file), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_THROW(AssetConst::GetMD5(dir / "missing"), ScriptError);
}

}  // namespace

namespace {

TEST(AssetConstLayersTest, LayersTheEngineDoesNotKnowGiveBit31) {
    // Bit 31 is the sign bit of a 32-bit integer, so the masks are cast to unsigned before they
    // are compared.
    EXPECT_EQ(static_cast<std::uint32_t>(AssetConst::SAFETY_LAYER()), 0x80000000u);
    EXPECT_EQ(static_cast<std::uint32_t>(AssetConst::GRASS_LAYER()), 0x80000000u);
}

}  // namespace

/*
 * Builds packages from small trees in a temporary folder and checks the files that come out:
 * bundles, the streaming list, the server tree with its catalogue, and the scrambled string keys.
 * SetUp writes three bundle folders and a key list, Options points BuildPackage at them, and each
 * test changes one input before building. Tests that build twice depend on the catalogue left by
 * the first run, since it decides which bundles count as changed and which version numbers are
 * accepted. The last test needs no files and feeds the key-list parser directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "crypto/AssetCipher.h"
#include "crypto/StringKey.h"
#include "crypto/pack/ContentPackage.h"
#include "platform/bundle/AssetBundle.h"
#include "platform/engine/ScriptError.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using citadel::bundle::AssetBundle;
using citadel::testing::TempDir;
using namespace citadel::crypto;

class ContentPackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("content/Lua/Launch/Launch.lua", "function GameStart() end");
        dir.Write("content/UI/Main/Main.prefab", "main");
        dir.Write("content/UI/lang_en/Main/Main.prefab", "english");
        // The list mixes a comment, a CRLF ending, a text that itself contains an equals sign and
        // a blank line; only indexes 80 and 3 are entries.
        dir.Write("keys.txt", "# names of persistent objects\n80=LoadEncString\r\n3=Main Camera=1\n\n");
    }

    // Leaves encryption, renaming and string keys at their defaults, so a test switches on just
    // what it examines.
    PackageOptions Options(std::uint32_t version = 1) const {
        PackageOptions o;
        o.content = dir / "content";
        o.out = dir / "pkg";
        o.server = dir / "server";
        o.version = version;
        return o;
    }

    TempDir dir;
};

TEST_F(ContentPackageTest, PlainPackageHoldsTheBundlesTheListAndTheServerTree) {
    std::vector<std::string> progress;
    auto options = Options(57);
    options.progress = [&](const std::string& line) { progress.push_back(line); };
    const auto versions = BuildPackage(options);

    EXPECT_EQ(versions, (std::map<std::string, std::uint32_t>{{"lua/launch", 57}, {"ui/lang_en/main", 57}, {"ui/main", 57}}));
    // The list is in sorted order of lower-case bundle names, joined by semicolons with none at
    // the end.
    EXPECT_EQ(dir.Read("pkg/streaming_file.txt"), "lua/launch;ui/lang_en/main;ui/main");
    auto launch = AssetBundle::LoadFromFile(dir / "pkg/and/lua/launch.respak");
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->LoadAsset("launch")->text(), "function GameStart() end");
    // Without encryption the server copy and the packaged copy are byte for byte the same.
    EXPECT_EQ(dir.Read("server/b_57/ui/main.respak"), dir.Read("pkg/and/ui/main.respak"));
    const std::string size = std::to_string(fs::file_size(dir.path() / "pkg/and/lua/launch.respak"));
    // rfind with position 0 matches only at the start, so this is a prefix test. The catalogue
    // opens with its own version, followed by lines of name:version:size.
    EXPECT_EQ(dir.Read("server/bundle_versions.txt").rfind("__Version:57\nlua/launch:57:" + size + "\n", 0), 0u);
    ASSERT_FALSE(progress.empty());
    // Three folders are packed and lua/launch sorts first, hence 1 of 3.
    EXPECT_EQ(progress.front(), "[1/3] bundle lua/launch");
    // No key list was given in the options, so no key file may appear.
    EXPECT_FALSE(fs::exists(dir.path() / "pkg/StringKey.txt"));
}

TEST_F(ContentPackageTest, CharacterClipsHaveOneBundleEach) {
    dir.Write("content/Animations/Knight/Animation/idle/idle.glb", "idle clip");
    dir.Write("content/Animations/Knight/Animation/wave/wave.glb", "wave clip");
    // Each clip folder becomes a bundle of its own instead of one for the whole character. Names
    // are lower case, but the paths keep the case on disk, which matters on case-sensitive file
    // systems.
    EXPECT_EQ(FindBundleFolders(dir / "content"),
              (std::vector<std::pair<std::string, std::string>>{
                  {"animations/knight/animation/idle", dir / "content/Animations/Knight/Animation/idle"},
                  {"animations/knight/animation/wave", dir / "content/Animations/Knight/Animation/wave"},
                  {"lua/launch", dir / "content/Lua/Launch"},
                  {"ui/lang_en/main", dir / "content/UI/lang_en/Main"},
                  {"ui/main", dir / "content/UI/Main"},
              }));
}

TEST_F(ContentPackageTest, EncryptedCopiesOpenAfterDecryptionUnderEitherName) {
    for (const bool changeName : {false, true}) {
        auto options = Options();
        // Separate output folders keep the first pass's .respak file from being mistaken for
        // output of the second.
        options.out = dir / (changeName ? "renamed" : "same");
        // Both passes build version 1. With a shared server folder the second would meet a
        // catalogue already at version 1 and be refused.
        options.server.clear();
        options.encrypt = true;
        options.changeName = changeName;
        BuildPackage(options);
        const std::string file = options.out + "/and/ui/main" + (changeName ? ".autorotation" : ".respak");
        // TempDir reads by a path relative to its root, so the absolute path is cut back first.
        const std::string sealed = dir.Read(fs::path(file).lexically_relative(dir.path()).string());
        ASSERT_FALSE(sealed.empty()) << file;
        EXPECT_FALSE(AssetBundle::LoadFromMemory(sealed));  // not a bundle until decrypted
        auto bundle = AssetBundle::LoadFromMemory(AssetCipher::AESDecrypt(sealed));
        ASSERT_TRUE(bundle) << file;
        EXPECT_EQ(bundle->LoadAsset("main")->text(), "main");
        // With renaming, no .respak file may remain beside the .autorotation one; without it, the
        // .respak file is the encrypted copy itself.
        EXPECT_EQ(fs::exists(options.out + "/and/ui/main.respak"), !changeName);
    }
}

TEST_F(ContentPackageTest, StringKeysAreWrittenScrambledWithTheSettingsKey) {
    auto options = Options();
    options.stringKeys = dir / "keys.txt";
    BuildPackage(options);
    // The stored file has the same index=text form as the source list, so the list parser can read
    // it; only the texts are scrambled.
    const auto stored = ParseStringKeyList(dir.Read("pkg/StringKey.txt"));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(DecodeStringKeyValue(stored.at(80), StringKeyXorKey()), "LoadEncString");
    // Only the first equals sign separates index from text, so 3=Main Camera=1 keeps its second
    // one.
    EXPECT_EQ(DecodeStringKeyValue(stored.at(3), StringKeyXorKey()), "Main Camera=1");
}

TEST_F(ContentPackageTest, ANewVersionCopiesOnlyChangedBundles) {
    BuildPackage(Options(1));
    dir.Write("content/UI/Main/Main.prefab", "main, changed");
    const auto versions = BuildPackage(Options(2));
    // An unchanged bundle keeps the version that last copied it, so its entry still leads to the
    // b_1 folder. Only ui/main moves to 2 and gets a copy in b_2.
    EXPECT_EQ(versions.at("lua/launch"), 1u);
    EXPECT_EQ(versions.at("ui/main"), 2u);
    EXPECT_TRUE(fs::exists(dir.path() / "server/b_2/ui/main.respak"));
    EXPECT_FALSE(fs::exists(dir.path() / "server/b_2/lua/launch.respak"));
    // Twelve characters cover the ten of "__Version:", the digit and the line break.
    EXPECT_EQ(dir.Read("server/bundle_versions.txt").substr(0, 12), "__Version:2\n");
    EXPECT_NE(dir.Read("server/bundle_versions.txt").find("\nlua/launch:1:"), std::string::npos);

    EXPECT_THROW(BuildPackage(Options(2)), citadel::ScriptError);  // not above the catalogue's version
}

TEST_F(ContentPackageTest, BadInputFailsBeforeAnythingIsWritten) {
    auto missing = Options();
    missing.content = dir / "absent";
    EXPECT_THROW(BuildPackage(missing), citadel::ScriptError);

    // The first line is valid and the second has no equals sign, so the run must fail although
    // part of the list parses.
    dir.Write("bad-keys.txt", "1=a\nnot a key line\n");
    auto badKeys = Options();
    badKeys.stringKeys = dir / "bad-keys.txt";
    EXPECT_THROW(BuildPackage(badKeys), citadel::ScriptError);
    // Covers both failures above: neither the absent content folder nor the bad key list may leave
    // an output folder behind.
    EXPECT_FALSE(fs::exists(dir.path() / "pkg"));


    // A colon separates the fields of a catalogue line, so a bundle name containing one could not
    // be split back into name, version and size.
    dir.Write("colon/UI/a:b/x.txt", "x");
    auto colon = Options();
    colon.content = dir / "colon";
    EXPECT_THROW(BuildPackage(colon), citadel::ScriptError);

    // Here the content is good and only the existing catalogue is unreadable. It has to stop the
    // run rather than be treated as a first build.
    dir.Write("server/bundle_versions.txt", "garbage");
    EXPECT_THROW(BuildPackage(Options(5)), citadel::ScriptError);
}

TEST_F(ContentPackageTest, TreesReadersOrTheNextRunWouldTripOverAreRefusedBeforeAnythingIsWritten) {
    // One refused input: make changes the tree or the options just before the build, and reason is
    // a piece of text the error must contain.
    struct Case {
        const char* what;
        std::function<void(PackageOptions&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"backslash", [&](PackageOptions&) { dir.Write("content/UI/a\\b/x.txt", "x"); }, "readers refuse its name"},
        {"control character", [&](PackageOptions&) { dir.Write("content/UI/a\tb/x.txt", "x"); },
         "readers refuse its name"},
        {"linked folder", [&](PackageOptions&) {
             fs::create_directory_symlink(dir.path() / "outside", dir.path() / "content/UI/Outside");
         }, "leads out of the content tree"},
        {"linked file", [&](PackageOptions&) {
             fs::create_symlink(dir.path() / "outside/secret.txt", dir.path() / "content/UI/Main/secret.txt");
         }, "link leads out of"},
        {"package inside", [&](PackageOptions& o) { o.out = dir / "content/pkg"; }, "lies inside the content folder"},
        {"server inside", [&](PackageOptions& o) { o.server = dir / "content/UI/server"; },
         "lies inside the content folder"},
    };
    for (const auto& c : cases) {
        // The links in two of the cases need an existing target, and it lies beside the content
        // folder, so following them would leave the tree.
        dir.Write("outside/secret.txt", "not content");
        auto options = Options();
        c.make(options);
        try {
            BuildPackage(options);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": packed";
        } catch (const citadel::ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_FALSE(fs::exists(dir.path() / "server/bundle_versions.txt")) << c.what;
        // remove_all deletes a symbolic link itself and not its target. It also clears whatever a
        // case put inside content, so that SetUp can write a fresh tree for the next one.
        fs::remove_all(dir.path() / "content");
        fs::remove_all(dir.path() / "pkg");
        SetUp();
    }
}

TEST_F(ContentPackageTest, RepackagingRemovesTheBundlesOfDeletedFolders) {
    BuildPackage(Options(1));
    ASSERT_TRUE(fs::exists(dir.path() / "pkg/and/ui/lang_en/main.respak"));
    fs::remove_all(dir.path() / "content/UI/lang_en");
    BuildPackage(Options(2));
    EXPECT_EQ(dir.Read("pkg/streaming_file.txt"), "lua/launch;ui/main");
    // The emptied parent folder must go as well as the bundle file, while its neighbour ui/main
    // stays.
    EXPECT_FALSE(fs::exists(dir.path() / "pkg/and/ui/lang_en"));
    EXPECT_TRUE(fs::exists(dir.path() / "pkg/and/ui/main.respak"));
    EXPECT_TRUE(fs::exists(dir.path() / "pkg/and/lua/launch.respak"));
}

TEST_F(ContentPackageTest, ATreeWithoutBundleFoldersGivesAnEmptyList) {
    // The file lies directly under Terrains with no bundle folder around it, so the tree is not
    // empty but yields no bundles.
    dir.Write("empty/Terrains/loose_file", "not in a bundle folder");
    auto options = Options();
    options.content = dir / "empty";
    std::string said;
    options.progress = [&](const std::string& line) { said += line; };
    // Having nothing to pack is not an error: the run returns an empty map and reports it through
    // progress.
    EXPECT_TRUE(BuildPackage(options).empty());
    EXPECT_EQ(dir.Read("pkg/streaming_file.txt"), "");
    EXPECT_NE(said.find("no bundle folders"), std::string::npos);
}

TEST(StringKeySource, LinesAreNumberedTextsAndMistakesNameTheirLine) {
    // In "-2==b" the split falls on the first equals sign, giving index -2 and text "=b"; the
    // carriage return is dropped. Negative indexes are valid and sort first.
    EXPECT_EQ(ParseStringKeySource("1=a\n# c\n\n-2==b\r\n"), (std::map<std::int32_t, std::string>{{-2, "=b"}, {1, "a"}}));
    // In turn: an index that is no number, no index, no equals sign, index 1 given twice, a space
    // after the index, and a number above the 32-bit limit of 2147483647.
    for (const char* bad : {"x=1", "=1", "1", "1=a\n1=b", "1 =a", "99999999999=a"}) {
        try {
            ParseStringKeySource(bad);
            ADD_FAILURE() << bad;
        } catch (const citadel::ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find("line"), std::string::npos) << bad;
        }
    }
}

}  // namespace

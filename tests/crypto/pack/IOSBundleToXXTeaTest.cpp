/*
 * Covers packaging of a folder for iOS and its reversal. Run works on every file below a folder
 * according to static switches: it can flatten and prefix names, scramble content with a key, and
 * put a random-length header in front. DecryptWithPath undoes a different format, the one written
 * by the separate packaging tool, where the first eight characters of a file name are the key. The
 * switches, key and result maps are static and shared by the tests, so the fixture resets
 * AssetConst on both sides and tests that alter other statics put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "assets/AssetConst.h"
#include "crypto/XXTea.h"
#include "crypto/pack/IOSBundleToXXTea.h"
#include "platform/engine/ScriptError.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using citadel::testing::TempDir;

class IOSBundleToXXTeaTest : public ::testing::Test {
protected:
    void SetUp() override { AssetConst::ResetForTests(); }
    void TearDown() override { AssetConst::ResetForTests(); }

    // Sets all four values at once, so that none is left from an earlier call. Leaving out the key
    // gives an empty one, which Run refuses when scrambling is on.
    static void SetSwitches(bool changeName, bool useXXtea, bool changeSize, const std::string& key = "") {
        AssetConst::IOS_Assets_ChangeName = changeName;
        AssetConst::IOS_Assets_UseXXtea = useXXtea;
        AssetConst::IOS_Assets_ChangeSize = changeSize;
        AssetConst::XXTeaKeyStr() = key;
    }

    // Lists regular files only, relative to the folder and with forward slashes, so the sets
    // compare alike on any platform and empty folders do not show.
    static std::set<std::string> FilesIn(const fs::path& folder) {
        std::set<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file()) out.insert(e.path().lexically_relative(folder).generic_string());
        return out;
    }
    static bool InAlphabet(char c) { return IOSBundleToXXTea::randomChar().find(c) != std::string::npos; }
};

TEST_F(IOSBundleToXXTeaTest, DecryptPathFlattensOnlyWithTheSwitchSet) {
    EXPECT_EQ(IOSBundleToXXTea::DecryptPath("ui/main/bg.png"), "ui/main/bg.png");
    AssetConst::IOS_Assets_ChangeName = true;
    EXPECT_EQ(IOSBundleToXXTea::DecryptPath("ui/main/bg.png"), "ui_main_bg.png");
    // Backslashes count as separators too, and a path mixing both kinds flattens to the same name.
    EXPECT_EQ(IOSBundleToXXTea::DecryptPath("ui\\main/bg.png"), "ui_main_bg.png");
}

TEST_F(IOSBundleToXXTeaTest, RandomCharsAreTheSixtyTwoLettersAndDigits) {
    EXPECT_EQ(IOSBundleToXXTea::randomChar(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const std::string key = IOSBundleToXXTea::SaveRandomXXTeaKey(4000);
    ASSERT_EQ(key.size(), 4000u);
    std::set<char> seen(key.begin(), key.end());
    EXPECT_EQ(seen.size(), 62u);  // every character turns up in 4000 uniform draws
    // The key drawn here has six characters, while the name prefix drawn by SetEncryptParam below
    // has eight.
    IOSBundleToXXTea::SetXXTeaKeyStr();
    EXPECT_EQ(AssetConst::XXTeaKeyStr().size(), 6u);
    IOSBundleToXXTea::SetEncryptParam();
    EXPECT_EQ(IOSBundleToXXTea::randNameStr.size(), 8u);
    EXPECT_EQ(IOSBundleToXXTea::randLow, 100);
    EXPECT_EQ(IOSBundleToXXTea::randHigh, 999);
}

TEST_F(IOSBundleToXXTeaTest, PackagedFileHasTheHeaderThenTheScrambledContent) {
    TempDir dir;
    // Control bytes and 0xff show that the content is treated as raw bytes, not as text.
    const std::string content = "bundle bytes \x01\x02\xff and more";
    dir.Write("root/data.bin", content);
    // Names are left alone so the result can be read back under data.bin; scrambling and the size
    // change are both on.
    SetSwitches(false, true, true, "M9lmlr");
    IOSBundleToXXTea::Run(dir / "root");

    const std::string packed = dir.Read("root/data.bin");
    ASSERT_GE(packed.size(), 3u);
    // The cast is needed because isdigit is undefined for negative char values. ASSERT stops the
    // test before stoi could throw on something that is no number.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(packed[static_cast<std::size_t>(i)])));
    const int n = std::stoi(packed.substr(0, 3));
    EXPECT_GE(n, 100);
    // The upper bound of 999 is exclusive, so the largest filler length is 998 and the number
    // always takes exactly three digits.
    EXPECT_LE(n, 998);
    // Three digits, n filler characters, then the content, whose length scrambling does not
    // change. With n = 100 and these 25 bytes the file has 128.
    ASSERT_EQ(packed.size(), 3u + static_cast<std::size_t>(n) + content.size());
    for (int i = 0; i < n; ++i) EXPECT_TRUE(InAlphabet(packed[3 + static_cast<std::size_t>(i)]));
    // The header is outside the scrambling, so a reader must skip 3 + n bytes before it applies
    // the key.
    EXPECT_EQ(XXTea::DecryptXor(packed.substr(3 + static_cast<std::size_t>(n)), "M9lmlr"), content);
}

TEST_F(IOSBundleToXXTeaTest, WithoutSwitchesFilesStayAsTheyAre) {
    TempDir dir;
    dir.Write("root/a/b.txt", "bee");
    dir.Write("root/c.txt", "sea");
    IOSBundleToXXTea::Run(dir / "root");
    EXPECT_EQ(FilesIn(dir.path() / "root"), (std::set<std::string>{"a/b.txt", "c.txt"}));
    EXPECT_EQ(dir.Read("root/a/b.txt"), "bee");
    EXPECT_TRUE(IOSBundleToXXTea::DicChangeName.empty());
}

TEST_F(IOSBundleToXXTeaTest, ChangeNameFlattensPrefixesAndRecordsNamesAndSizes) {
    TempDir dir;
    dir.Write("root/ui/main/bg.png", "12345");
    dir.Write("root/top.txt", "ab");
    AssetConst::IOS_Assets_ChangeName = true;
    IOSBundleToXXTea::Run(dir / "root");

    const auto& names = IOSBundleToXXTea::DicChangeName;
    ASSERT_EQ(names.size(), 2u);
    // The map goes from the flattened name to the prefixed one, so a reader can find a file whose
    // prefix is random.
    const std::string bg = names.at("ui_main_bg.png");
    const std::string top = names.at("top.txt");
    // ui_main_bg.png has 14 characters, so the prefixed name has 22.
    EXPECT_EQ(bg.size(), 8 + std::string("ui_main_bg.png").size());
    EXPECT_EQ(bg.substr(8), "ui_main_bg.png");
    EXPECT_TRUE(std::all_of(bg.begin(), bg.begin() + 8, InAlphabet));
    EXPECT_EQ(top.substr(8), "top.txt");
    // Flattening moves files up into the root folder itself; no file is left under ui/main.
    EXPECT_EQ(FilesIn(dir.path() / "root"), (std::set<std::string>{bg, top}));
    EXPECT_EQ(dir.Read("root/" + bg), "12345");
    // Sizes are kept as text and under the new names, here five and two bytes.
    EXPECT_EQ(IOSBundleToXXTea::IOSStreamingFileSizes,
              (std::map<std::string, std::string>{{bg, "5"}, {top, "2"}}));
}

TEST_F(IOSBundleToXXTeaTest, TwoPathsFlatteningToOneNameFailTheRunBeforeAnythingMoves) {
    TempDir dir;
    // Both paths flatten to a_b_c.txt, because an underscore in a name looks the same as a
    // replaced separator.
    dir.Write("root/a/b_c.txt", "one");
    dir.Write("root/a_b/c.txt", "two");
    AssetConst::IOS_Assets_ChangeName = true;
    EXPECT_THROW(IOSBundleToXXTea::Run(dir / "root"), citadel::ScriptError);
    // Both files are still at their old paths, so the clash was found before the first rename.
    EXPECT_EQ(FilesIn(dir.path() / "root"), (std::set<std::string>{"a/b_c.txt", "a_b/c.txt"}));
}

TEST_F(IOSBundleToXXTeaTest, ADrawnNameThatExistsIsDrawnAgain) {
    // With one-character prefixes over a folder holding 61 of the 62
    // possible names, the only free draw must be found.
    TempDir dir;
    const std::string& chars = IOSBundleToXXTea::randomChar();
    // Starts at 1 to leave out the character 0, which makes 0f the one name not taken.
    for (std::size_t i = 1; i < chars.size(); ++i) dir.Write(std::string("root/") + chars[i] + "f", "taken");
    dir.Write("root/f", "mine");
    AssetConst::IOS_Assets_ChangeName = true;
    const int saved = IOSBundleToXXTea::nameCount;
    // One character instead of eight reduces the possible prefixes to 62, few enough to occupy all
    // but one. The old count is restored below because the field is static.
    IOSBundleToXXTea::nameCount = 1;
    // EncryptWithFileInfo is called directly here, so the folder that Run would receive as its
    // argument is set by hand.
    IOSBundleToXXTea::bundlePath = dir / "root";
    IOSBundleToXXTea::EncryptWithFileInfo({dir.path() / "root" / "f"});
    IOSBundleToXXTea::nameCount = saved;
    // "0f" was the only free name ("Af".."zf" hold "taken").
    EXPECT_EQ(dir.Read("root/0f"), "mine");
    EXPECT_FALSE(fs::exists(dir.path() / "root" / "f"));
}

TEST_F(IOSBundleToXXTeaTest, BadInputFailsTheRun) {
    TempDir dir;
    EXPECT_THROW(IOSBundleToXXTea::Run(dir / "absent"), citadel::ScriptError);
    dir.Write("root/x", "x");
    SetSwitches(false, true, false);
    EXPECT_THROW(IOSBundleToXXTea::Run(dir / "root"), citadel::ScriptError);  // no key
}

}  // namespace

namespace {

// Runs the packaging tool; its output lands in `dir`/output.txt.
int Pack(const TempDir& dir, const std::string& arguments) {
    // Single quotes keep paths with spaces whole, and error output goes to the same file. The
    // arguments go in unchanged, so callers quote their own paths. The result is the raw status of
    // system, where 0 means success.
    const std::string command =
        std::string(CITADEL_PACK_EXE) + " " + arguments + " > '" + (dir / "output.txt") + "' 2>&1";
    return std::system(command.c_str());
}

// What the packaging tool seals, the client restores byte for byte: the
// key in each name is 8 characters, zero-padded to an XXTEA key.
TEST_F(IOSBundleToXXTeaTest, DecryptWithPathRestoresWhatThePackagingToolSealed) {
    TempDir dir;
    // The length is given because the first byte is zero, which would otherwise end the string at
    // once. Four raw bytes and the six of " bytes" make 10.
    const std::string binary("\0\x01\xff\x80 bytes", 10);
    dir.Write("files/lua/launch.respak", "bundle bytes of lua/launch");
    dir.Write("files/ui/main/bg.png", binary);
    // A one-letter name becomes nine characters once prefixed, the shortest that decryption still
    // takes as sealed. The one-byte and empty files test the padding.
    dir.Write("files/a", "x");
    dir.Write("files/empty.txt", "");
    ASSERT_EQ(Pack(dir, "seal '" + (dir / "files") + "'"), 0) << dir.Read("output.txt");

    const auto sealed = FilesIn(dir.path() / "files");
    ASSERT_EQ(sealed.size(), 4u);
    for (const auto& name : sealed) {
        const std::string file = fs::path(name).filename().string();
        EXPECT_TRUE(std::all_of(file.begin(), file.begin() + 8, InAlphabet)) << name;
        // Builds the path again without the eight-character prefix and checks that the unsealed
        // original is gone.
        EXPECT_EQ(sealed.count(name.substr(0, name.size() - file.size()) + file.substr(8)), 0u) << name;
    }
    for (const auto& name : sealed) {
        if (name.rfind("lua/", 0) == 0) {
            // XXTEA works on 4-byte words. The 26 bytes fill seven words and one more is added: 26
            // / 4 + 2 = 8 words, or 32 bytes.
            EXPECT_EQ(dir.Read("files/" + name).size(), 4u * (26 / 4 + 2)) << name;
        }
    }

    IOSBundleToXXTea::DecryptWithPath(dir / "files");
    // Sealing renamed files within their own folders, so removing the prefix restores the full
    // tree.
    EXPECT_EQ(FilesIn(dir.path() / "files"),
              (std::set<std::string>{"a", "empty.txt", "lua/launch.respak", "ui/main/bg.png"}));
    EXPECT_EQ(dir.Read("files/lua/launch.respak"), "bundle bytes of lua/launch");
    EXPECT_EQ(dir.Read("files/ui/main/bg.png"), binary);
    EXPECT_EQ(dir.Read("files/a"), "x");
    EXPECT_EQ(dir.Read("files/empty.txt"), "");
}

// A name not longer than the key is left alone; content that does not
// decipher under the key in its name is an error and stays in place.
TEST_F(IOSBundleToXXTeaTest, DecryptWithFileInfoLeavesShortNamesAndRefusesForeignContent) {
    TempDir dir;
    // The name has exactly eight characters, the same as the key, so nothing would remain after
    // removing a prefix.
    dir.Write("files/short.ab", "plain");
    // The first eight characters would be read as the key and the rest, notes.txt, as the restored
    // name.
    dir.Write("files/ABCDEFGHnotes.txt", "not sealed at all");
    EXPECT_THROW(IOSBundleToXXTea::DecryptWithFileInfo({dir.path() / "files/ABCDEFGHnotes.txt"}),
                 citadel::ScriptError);
    EXPECT_EQ(dir.Read("files/ABCDEFGHnotes.txt"), "not sealed at all");
    // The restored name must not appear when deciphering fails, so no half-finished result is left
    // beside the original.
    EXPECT_FALSE(fs::exists(dir.path() / "files/notes.txt"));
    IOSBundleToXXTea::DecryptWithFileInfo({dir.path() / "files/short.ab"});
    EXPECT_EQ(dir.Read("files/short.ab"), "plain");
}

}  // namespace

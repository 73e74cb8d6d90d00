/*
 * Checks the package format from both ends: RespakBuilder writes a file, and ParseRespak reads
 * back its index or gives a reason for refusing it. The protection is layered, with one CRC over
 * the header, one over the index and one per asset; parsing covers the first two, while Verify
 * covers an asset's data. Names are stored in lower case and sorted, which the lookups and the
 * damage tests rely on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/bundle/Respak.h"
#include "platform/bundle/RespakBuilder.h"
#include "support/TempDir.h"

namespace citadel::bundle {
namespace {

// Names are added in mixed case and out of order, so the sorted lower-case index must come from
// the builder; "empty" has neither type nor bytes.
std::string SampleFile() {
    RespakBuilder builder("UI/Main");
    builder.Add("main", "prefab", "the main object");
    builder.Add("Scripts/Helper", "lua", "return 1");
    builder.Add("empty", "", "");
    return builder.Build();
}

TEST(RespakTest, BuiltFileParsesWithSortedLowerCaseIndex) {
    const auto file = SampleFile();
    std::string error;
    const auto index = ParseRespak(file, &error);
    ASSERT_TRUE(index) << error;
    EXPECT_EQ(index->bundleName, "ui/main");
    ASSERT_EQ(index->entries.size(), 3u);
    EXPECT_EQ(index->entries[0].name, "empty");
    EXPECT_EQ(index->entries[1].name, "main");
    EXPECT_EQ(index->entries[2].name, "scripts/helper");
    EXPECT_EQ(index->entries[2].type, "lua");
    for (const auto& entry : index->entries) EXPECT_TRUE(index->Verify(entry));
    EXPECT_EQ(index->Bytes(index->entries[1]), "the main object");
}

TEST(RespakTest, LookupIsByExactNameThenByLastSegment) {
    const auto file = SampleFile();
    const auto index = ParseRespak(file);
    ASSERT_TRUE(index);
    ASSERT_NE(index->Find("scripts/helper"), nullptr);
    // No asset is called "helper", so the search falls back to the part after the last slash.
    EXPECT_EQ(index->Find("helper"), index->Find("scripts/helper"));
    // The index holds lower case and Find does not fold its argument, so callers must pass lower
    // case.
    EXPECT_EQ(index->Find("Helper"), nullptr);
    EXPECT_EQ(index->Find("missing"), nullptr);
    EXPECT_EQ(index->Find(""), nullptr);
}

TEST(RespakTest, EmptyBundleIsValid) {
    const auto file = RespakBuilder().Build();
    const auto index = ParseRespak(file);
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->entries.empty());
    EXPECT_EQ(index->bundleName, "");
}

// Rewrites a little-endian field and, when asked, the header CRC so that the
// fault under test is the only one.
void PutField(std::string& file, std::size_t offset, std::uint64_t value, std::size_t width) {
    // Writes the lowest byte first: value 2 at offset 8 with width 4 becomes 02 00 00 00.
    for (std::size_t i = 0; i < width; ++i) file[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}
// The CRC covers bytes 0 to 35 and sits at 36 to 39, so this must run after the header fields are
// changed.
void ResealHeader(std::string& file) { PutField(file, 36, Crc32(std::string_view(file).substr(0, 36)), 4); }

TEST(RespakTest, DamagedOrHostileFilesAreRefusedWithAReason) {
    const auto good = SampleFile();
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* reason;
    };
    // Fields by offset: version 8, asset count 12, index size 16, data size 24, flags 32, CRC 36.
    // Cases that patch a field reseal the header, or the CRC check would refuse the file first;
    // the flipped byte 13 is left unsealed to hit exactly that check, since it turns the count 3
    // into 259. The sample holds three assets, so a count of 4 runs past the end of the index and
    // 2 leaves one entry over.
    const std::vector<Case> cases = {
        {"too short", [](std::string& f) { f.resize(20); }, "shorter than the header"},
        {"wrong magic", [](std::string& f) { f[0] = 'X'; }, "bad magic"},
        {"header byte flipped", [](std::string& f) { f[13] ^= 1; }, "header CRC mismatch"},
        {"future version", [](std::string& f) { PutField(f, 8, 2, 4); ResealHeader(f); }, "unknown format version"},
        {"flags set", [](std::string& f) { PutField(f, 32, 1, 4); ResealHeader(f); }, "unknown flags"},
        {"huge count", [](std::string& f) { PutField(f, 12, 0xffffffff, 4); ResealHeader(f); }, "too many assets"},
        {"huge index", [](std::string& f) { PutField(f, 16, 0x7fffffff, 4); ResealHeader(f); }, "index too large"},
        {"huge data", [](std::string& f) { PutField(f, 24, ~0ull, 8); ResealHeader(f); }, "data too large"},
        {"truncated data", [](std::string& f) { f.pop_back(); }, "file size does not match the header"},
        {"trailing garbage", [](std::string& f) { f.push_back('x'); }, "file size does not match the header"},
        {"index byte flipped", [](std::string& f) { f[45] ^= 0x20; }, "index CRC mismatch"},
        {"count larger than the index holds",
         [](std::string& f) { PutField(f, 12, 4, 4); ResealHeader(f); }, "index truncated"},
        {"count smaller than the index holds",
         [](std::string& f) { PutField(f, 12, 2, 4); ResealHeader(f); }, "index has trailing bytes"},
    };
    for (const auto& c : cases) {
        auto file = good;
        c.damage(file);
        std::string error;
        EXPECT_FALSE(ParseRespak(file, &error)) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
    }
}

TEST(RespakTest, DataByteFlippedIsCaughtByTheAssetCrc) {
    auto file = SampleFile();
    // This turns "return 1" into "returo 1" in "scripts/helper".
    file[file.size() - 3] ^= 0x01;  // inside the last asset in name order
    const auto index = ParseRespak(file);
    ASSERT_TRUE(index);
    int damaged = 0;
    for (const auto& entry : index->entries) damaged += index->Verify(entry) ? 0 : 1;
    EXPECT_EQ(damaged, 1);
}

TEST(RespakTest, NamesThatCannotBeLookedUpAreRefusedByTheBuilder) {
    RespakBuilder builder;
    EXPECT_FALSE(builder.Add("", "txt", "x"));
    EXPECT_FALSE(builder.Add("a\\b", "txt", "x"));
    // The explicit length keeps the zero byte, which would otherwise end the string after "a".
    EXPECT_FALSE(builder.Add(std::string("a\0b", 3), "txt", "x"));
    EXPECT_FALSE(builder.Add(std::string(kMaxNameLength + 1, 'a'), "txt", "x"));
    EXPECT_TRUE(builder.Add("UPPER/Case", "TXT", "x"));
    const auto file = builder.Build();
    const auto index = ParseRespak(file);
    ASSERT_TRUE(index);
    // The refused names starting with "a" would have sorted before this one, so entry 0 also shows
    // that they were not kept.
    EXPECT_EQ(index->entries.at(0).name, "upper/case");
    EXPECT_EQ(index->entries.at(0).type, "txt");
}

TEST(RespakTest, FolderBecomesAssetsNamedByRelativePathWithoutExtension) {
    testing::TempDir dir;
    dir.Write("src/Launch.lua", "print('hi')");
    dir.Write("src/Sub/Data.JSON", "{}");
    // Names starting with a dot are skipped, and so is what lies in a folder named so; two of the
    // four files remain.
    dir.Write("src/.hidden", "no");
    dir.Write("src/.git/config", "no");
    RespakBuilder builder("lua/launch");
    std::string error;
    ASSERT_TRUE(builder.AddFolder(dir / "src", &error)) << error;
    ASSERT_TRUE(builder.WriteFile(dir / "out/launch.respak"));
    const auto file = dir.Read("out/launch.respak");
    const auto index = ParseRespak(file);
    ASSERT_TRUE(index);
    ASSERT_EQ(index->entries.size(), 2u);
    EXPECT_EQ(index->entries[0].name, "launch");
    EXPECT_EQ(index->entries[0].type, "lua");
    EXPECT_EQ(index->entries[1].name, "sub/data");
    EXPECT_EQ(index->entries[1].type, "json");
    EXPECT_FALSE(std::filesystem::exists(dir / "out/launch.respak.part"));
}

TEST(RespakTest, FolderWithTwoFilesOfOneNameIsRefused) {
    testing::TempDir dir;
    dir.Write("src/a.lua", "1");
    // Lower-casing and dropping the extension turn both files into "a".
    dir.Write("src/A.txt", "2");
    RespakBuilder builder;
    std::string error;
    EXPECT_FALSE(builder.AddFolder(dir / "src", &error));
    EXPECT_NE(error.find("a"), std::string::npos);
}

}  // namespace
}  // namespace citadel::bundle

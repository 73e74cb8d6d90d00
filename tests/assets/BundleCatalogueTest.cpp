/*
 * Pins down the text formats that describe bundles. A remote catalogue has lines of path, version
 * and optional size, headed by a "__Version" line that must match the expected number; parsing
 * gives either every line or a reason with no lines at all. The parsers for a single version
 * number, for the packaged list and for bundle paths are tested apart from it, each at the edges
 * of what it accepts.
 */
#include <gtest/gtest.h>

#include "assets/BundleCatalogue.h"

namespace GameFramework {
namespace {

// A missing size is kept apart from a size of 0, and a fourth field is ignored. A bundle's version
// may differ from the catalogue's 57, since bundles that did not change keep their older number.
TEST(BundleCatalogueTest, ReadsEveryLineWithOptionalSizes) {
    ParsedCatalogue out;
    ASSERT_EQ(ParseRemoteCatalogue({"__Version:57", "lua/launch:57:913", "ui/common:41:655:extra", "terrains/terrains:12"},
                                   57, out),
              CatalogueRejection::None);
    ASSERT_EQ(out.lines.size(), 4u);
    EXPECT_EQ(out.lines[0].path, "__Version");
    EXPECT_EQ(out.lines[0].version, 57u);
    EXPECT_FALSE(out.lines[0].size);
    EXPECT_EQ(out.lines[1].size, 913);
    EXPECT_EQ(out.lines[2].size, 655);
    EXPECT_EQ(out.lines[3].version, 12u);
    EXPECT_FALSE(out.lines[3].size);
}

TEST(BundleCatalogueTest, RejectsWithoutPartialResults) {
    struct Case {
        std::vector<std::string> lines;
        CatalogueRejection why;
        // Counts from 1 and includes the "__Version" line, so "b:x" in third place gives 3. It is
        // 0 when no single line is to blame.
        std::size_t badLine;
    };
    const Case cases[] = {
        {{}, CatalogueRejection::Empty, 0},
        {{"__Version:57"}, CatalogueRejection::VersionMismatch, 0},
        {{"__Versio:58"}, CatalogueRejection::VersionMismatch, 0},
        {{"__Version:58", "a:1", "b:x"}, CatalogueRejection::BadLine, 3},
        {{"__Version:58", "a"}, CatalogueRejection::BadLine, 2},
        {{"__Version:58", "a:-1"}, CatalogueRejection::BadLine, 2},
        {{"__Version:58", "a:4294967296"}, CatalogueRejection::BadLine, 2},
        {{"__Version:58", "a:1:big"}, CatalogueRejection::BadLine, 2},
        {{"__Version:58", "../etc/passwd:1"}, CatalogueRejection::BadLine, 2},
        {{"__Version:58", "/abs/path:1"}, CatalogueRejection::BadLine, 2},
        {{"__Version:58", "ui\\main:1"}, CatalogueRejection::BadLine, 2},
        {{"__Version:58", "ui//main:1"}, CatalogueRejection::BadLine, 2},
        {{"__Version:58", ""}, CatalogueRejection::BadLine, 2},
    };
    for (const auto& c : cases) {
        ParsedCatalogue out;
        std::size_t bad = 0;
        EXPECT_EQ(ParseRemoteCatalogue(c.lines, 58, out, &bad), c.why) << ::testing::PrintToString(c.lines);
        EXPECT_EQ(bad, c.badLine) << ::testing::PrintToString(c.lines);
        EXPECT_TRUE(out.lines.empty());
    }
}

// The first value is the largest that 32 bits hold; one more is refused. Signs, blanks and
// fractions are refused as well, even where the number would fit, as in "-0".
TEST(BundleCatalogueTest, VersionsAreUnsigned32BitDecimals) {
    EXPECT_EQ(ParseCatalogueVersion("4294967295"), 4294967295u);
    EXPECT_EQ(ParseCatalogueVersion("0"), 0u);
    EXPECT_FALSE(ParseCatalogueVersion(""));
    EXPECT_FALSE(ParseCatalogueVersion("-0"));
    EXPECT_FALSE(ParseCatalogueVersion("1.5"));
    EXPECT_FALSE(ParseCatalogueVersion(" 1"));
}

// Nothing is trimmed or dropped, so n semicolons always give n + 1 pieces. A line feed at the end
// becomes part of the last name.
TEST(BundleCatalogueTest, PackageListKeepsEveryPieceVerbatim) {
    EXPECT_EQ(ParseStreamingList("lua/launch;lua/main;ui/common"),
              (std::vector<std::string>{"lua/launch", "lua/main", "ui/common"}));
    EXPECT_EQ(ParseStreamingList("a;b\n"), (std::vector<std::string>{"a", "b\n"}));
    EXPECT_EQ(ParseStreamingList(""), (std::vector<std::string>{""}));
    EXPECT_EQ(ParseStreamingList("a;;"), (std::vector<std::string>{"a", "", ""}));
}

TEST(BundleCatalogueTest, SafeBundlePathsStayInsideTheirFolder) {
    for (const char* ok : {"lua/launch", "a", "ui/lang_en/main", "__Version", "a.b/c"})
        EXPECT_TRUE(IsSafeBundlePath(ok)) << ok;
    for (const char* bad : {"", "..", "a/../b", "/a", "a\\b", "a//b", "./a", "a/"})
        EXPECT_FALSE(IsSafeBundlePath(bad)) << bad;
    // The length is given explicitly because a plain C string would end at the zero byte, and the
    // test would then check "a", which is accepted.
    EXPECT_FALSE(IsSafeBundlePath(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace GameFramework

/*
 * Checks how FileTool packs a folder into a zip and unpacks one, above all which entries it must
 * refuse. Archives written by FileTool are examined with the unzip tool, and most archives it
 * extracts are made by MakeZip with the real zip tools, so the two halves are not tested only
 * against each other. The refusal cases expect a ScriptError and then inspect the disk, because an
 * exception alone would not show that nothing was written outside the destination.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ZipFixture.h"
#include "platform/engine/ScriptError.h"
#include "support/TempDir.h"
#include "util/file/FileTool.h"

namespace {

namespace fs = std::filesystem;
using Core::FileTool;
using citadel::testing::ListZip;
using citadel::testing::MakeZip;
using citadel::testing::TempDir;
using citadel::testing::ZipContents;

// Every file below `root`, relative, sorted.
std::vector<std::string> TreeOf(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory()) out.push_back(fs::relative(e.path(), root).generic_string());
    // The directory iterator promises no order, so sorting is what makes the list comparable.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FileToolZip, CreatedArchiveNamesEntriesRelativeToTheFolderAndExtractsBack) {
    TempDir dir;
    dir.Write("src/top.txt", "top");
    dir.Write("src/sub/inner.bin", std::string("\0\1\2", 3));
    FileTool::CreateZipFromDirectory(dir / "src", dir / "out/pack.zip");

    auto names = ListZip(dir / "out/pack.zip");
    // The order of entries in the archive is left open here; only their names count.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"sub/inner.bin", "top.txt"}));
    EXPECT_EQ(citadel::testing::Run("unzip -tq '" + (dir / "out/pack.zip") + "' > /dev/null"), 0)
        << "the unzip tool accepts the archive";

    FileTool::ExtractZipToDirectory(dir / "out/pack.zip", dir / "back");
    EXPECT_EQ(dir.Read("back/top.txt"), "top");
    EXPECT_EQ(dir.Read("back/sub/inner.bin"), std::string("\0\1\2", 3));
}

TEST(FileToolZip, ExtractWithoutOverwriteKeepsExistingFilesAndAddsNewOnes) {
    TempDir dir;
    const auto zip = MakeZip(dir, "a.zip", {{{"keep.txt", "from zip"}, {"new/file.txt", "fresh"}}, {}, {}});
    dir.Write("dst/keep.txt", "mine");
    // An existing file is skipped, not treated as an end: new/file.txt comes after keep.txt in the
    // archive and is still extracted.
    FileTool::ExtractZipToDirectory(zip, dir / "dst", false);
    EXPECT_EQ(dir.Read("dst/keep.txt"), "mine");
    EXPECT_EQ(dir.Read("dst/new/file.txt"), "fresh");
    FileTool::ExtractZipToDirectory(zip, dir / "dst", true);
    EXPECT_EQ(dir.Read("dst/keep.txt"), "from zip");
}

TEST(FileToolZip, HarmlessNamesNormaliseInsideTheDestination) {
    TempDir dir;
    // The files are zipped under plain names and renamed afterwards. "./" disappears, backslashes
    // act as folder separators and a doubled slash counts as one.
    const auto zip = MakeZip(dir, "n.zip", {{{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}}, {},
                                            {{"a.txt", "./dot/a.txt"}, {"b.txt", "win\\style\\b.txt"},
                                             {"c.txt", "double//slash/c.txt"}}});
    FileTool::ExtractZipToDirectory(zip, dir / "dst");
    EXPECT_EQ(TreeOf(dir / "dst"),
              (std::vector<std::string>{"dot/a.txt", "double/slash/c.txt", "win/style/b.txt"}));
}

struct EvilCase {
    const char* storedName;
    const char* why;
};

class FileToolZipTraversal : public ::testing::TestWithParam<EvilCase> {};

// Entries that would land outside the destination stop the extraction
// before anything of theirs is written; entries before them stay.
TEST_P(FileToolZipTraversal, StopsTheExtractionAndWritesNothingOutside) {
    TempDir dir;
    const auto& c = GetParam();
    // MakeZip passes the names to zip in this order, so first.txt is already extracted when the
    // renamed entry stops the run.
    const auto zip = MakeZip(dir, "evil.zip", {{{"first.txt", "ok"}, {"evil.txt", "pwned"}}, {},
                                               {{"evil.txt", c.storedName}}});
    // The destination sits one level below "out", so "../evil.txt" would land in "out", where the
    // listing below would show it.
    fs::create_directories(dir / "out/dst");
    EXPECT_THROW(FileTool::ExtractZipToDirectory(zip, dir / "out/dst"), citadel::ScriptError) << c.why;
    EXPECT_EQ(dir.Read("out/dst/first.txt"), "ok");
    EXPECT_EQ(TreeOf(dir / "out"), std::vector<std::string>{"dst/first.txt"}) << c.why;
    EXPECT_FALSE(fs::exists("/evil.txt"));
}

// "sub/../../evil.txt" goes down one folder and up two, ending one above the destination.
// "../dst-sibling/evil.txt" resolves to a path that begins with the text of "out/dst", so
// comparing plain string prefixes would let it pass. The drive names would be ordinary relative
// names on Linux, yet they are refused there too.
INSTANTIATE_TEST_SUITE_P(
    Names, FileToolZipTraversal,
    ::testing::Values(EvilCase{"../evil.txt", "parent segment"},
                      EvilCase{"sub/../../evil.txt", "parent segment after a folder"},
                      EvilCase{"..\\evil.txt", "parent segment with a backslash"},
                      EvilCase{"sub\\..\\..\\evil.txt", "backslashes all the way"},
                      EvilCase{"../dst-sibling/evil.txt", "a sibling sharing the folder's name as a prefix"},
                      EvilCase{"/tmp/evil.txt", "absolute name"},
                      EvilCase{"\\evil.txt", "absolute name with a backslash"},
                      EvilCase{"C:/evil.txt", "drive letter"},
                      EvilCase{"c:evil.txt", "drive-relative name"}));

TEST(FileToolZip, LinkEntriesAreRefusedWhereverTheyPoint) {
    // The last target lies inside the destination, so the refusal depends on the entry being a
    // link and not on where it leads.
    for (const char* target : {"/etc/passwd", "../outside", "inside.txt"}) {
        TempDir dir;
        const auto zip = MakeZip(dir, "links.zip", {{{"inside.txt", "x"}}, {{"link", target}}, {}});
        EXPECT_THROW(FileTool::ExtractZipToDirectory(zip, dir / "dst"), citadel::ScriptError) << target;
        // symlink_status looks at the link itself; a plain exists would follow it and call a
        // dangling link absent.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "dst/link"))) << target;
    }
}

TEST(FileToolZip, AFolderLinkAlreadyInTheDestinationIsNotWrittenThrough) {
    TempDir dir;
    fs::create_directories(dir / "dst");
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "dst/linked");
    // The name "linked/x.txt" looks harmless as text. Only a look at the folders on disk shows
    // that it leads to "elsewhere".
    const auto zip = MakeZip(dir, "through.zip", {{{"linked/x.txt", "x"}}, {}, {}});
    EXPECT_THROW(FileTool::ExtractZipToDirectory(zip, dir / "dst"), citadel::ScriptError);
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

TEST(FileToolZip, AFileLinkInTheWayIsReplacedNotFollowed) {
    TempDir dir;
    dir.Write("victim.txt", "safe");
    fs::create_directories(dir / "dst");
    fs::create_symlink(dir / "victim.txt", dir / "dst/a.txt");
    const auto zip = MakeZip(dir, "f.zip", {{{"a.txt", "new"}}, {}, {}});
    // Opening dst/a.txt for writing would follow the link and change victim.txt, so the link has
    // to be removed before the new file is made.
    FileTool::ExtractZipToDirectory(zip, dir / "dst", true);
    EXPECT_EQ(dir.Read("victim.txt"), "safe");
    EXPECT_FALSE(fs::is_symlink(dir / "dst/a.txt"));
    EXPECT_EQ(dir.Read("dst/a.txt"), "new");
}

TEST(FileToolZip, AMissingOrDamagedArchiveIsAnError) {
    TempDir dir;
    EXPECT_ANY_THROW(FileTool::ExtractZipToDirectory(dir / "none.zip", dir / "dst"));
    // The text starts as a zip entry header does, so a check of the first bytes alone would accept
    // it.
    dir.Write("bad.zip", "PK\3\4 definitely not a zip");
    EXPECT_ANY_THROW(FileTool::ExtractZipToDirectory(dir / "bad.zip", dir / "dst"));
}

}  // namespace

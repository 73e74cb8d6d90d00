/*
 * Runs Core::FileTool on real files and checks three things: what a call returns, what is on disk
 * afterwards and what was logged. Each test lays out files with `dir`, calls the static functions,
 * and mostly reads the result back through `dir` or std::filesystem, so that the tool is not
 * judged by its own answers. Failures take several forms: false, nullopt, a default text, or an
 * exception from CopyFolderTo. Whether a failure is logged, and as a warning or an error, is part
 * of what callers can rely on.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "util/file/FileTool.h"

namespace {

namespace fs = std::filesystem;
using Core::FileTool;
using citadel::engine::LogKind;
using citadel::testing::LogCapture;
using citadel::testing::TempDir;

// Turns text into bytes. Data with zero bytes needs a string_view with an explicit length, because
// a bare literal ends at its first zero.
FileTool::Bytes B(std::string_view s) { return FileTool::Bytes(s.begin(), s.end()); }

// GoogleTest builds a new fixture for each test, so folder and log start empty. A log count
// therefore covers the whole test so far unless Clear is called.
class FileToolTest : public ::testing::Test {
protected:
    TempDir dir;
    LogCapture log;
};

TEST_F(FileToolTest, ExistenceTestsTellFilesFromDirectories) {
    const auto file = dir.Write("a/b.txt", "x");
    EXPECT_TRUE(FileTool::IsExistFile(file));
    EXPECT_FALSE(FileTool::IsExistFile(dir / "a"));
    EXPECT_TRUE(FileTool::IsExistDirectory(dir / "a"));
    EXPECT_FALSE(FileTool::IsExistDirectory(file));
    EXPECT_FALSE(FileTool::IsExistFile(dir / "missing"));
    EXPECT_FALSE(FileTool::IsExistFile(""));
    // Strings with a scheme count as absolute, while a plain rooted path such as "/data/x" does
    // not. The answer therefore differs from that of std::filesystem's is_absolute.
    EXPECT_TRUE(FileTool::IsAbsolutePath("jar:file:///data/app.apk!/assets"));
    EXPECT_TRUE(FileTool::IsAbsolutePath("http://host/x"));
    EXPECT_FALSE(FileTool::IsAbsolutePath("/data/x"));
}

TEST_F(FileToolTest, DeleteDirectoryOnAMissingFolderIsFalseWithoutALogLine) {
    EXPECT_FALSE(FileTool::DeleteDirectory(dir / "missing"));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FileToolTest, DeleteDirectoryNonRecursiveSucceedsOnFilesOnlyAndFailsOverSubfolders) {
    dir.Write("flat/a.txt", "a");
    dir.Write("flat/b.txt", "b");
    EXPECT_TRUE(FileTool::DeleteDirectory(dir / "flat", false));
    EXPECT_FALSE(fs::exists(dir / "flat"));

    dir.Write("deep/a.txt", "a");
    dir.Write("deep/sub/c.txt", "c");
    // The files directly inside are deleted before the folder itself, which then cannot go because
    // "sub" is still there. A false result thus does not mean that nothing changed.
    EXPECT_FALSE(FileTool::DeleteDirectory(dir / "deep", false));
    EXPECT_EQ(log.Count(LogKind::Error), 1u);
    EXPECT_FALSE(fs::exists(dir / "deep/a.txt")) << "files directly inside go first";
    EXPECT_TRUE(fs::exists(dir / "deep/sub/c.txt"));

    // Recursion is the default, so this call clears what the failed one left.
    EXPECT_TRUE(FileTool::DeleteDirectory(dir / "deep"));
    EXPECT_FALSE(fs::exists(dir / "deep"));
}

TEST_F(FileToolTest, CreateDirectoryMakesTheDirectoryPartOfItsArgument) {
    // The directory part is what stands before the last slash: "made/here/" gives "made/here", and
    // "parent/file.txt" gives "parent" without creating the file.
    EXPECT_EQ(FileTool::CreateDirectory(dir / "made/here/"), dir / "made/here");
    EXPECT_TRUE(fs::is_directory(dir / "made/here"));
    EXPECT_EQ(FileTool::CreateDirectory(dir / "parent/file.txt"), dir / "parent");
    EXPECT_TRUE(fs::is_directory(dir / "parent"));
    EXPECT_FALSE(fs::exists(dir / "parent/file.txt"));
    // nullopt also covers a folder that is already there, so callers cannot take it as a sign that
    // the folder is unusable.
    EXPECT_EQ(FileTool::CreateDirectory(dir / "parent/other.txt"), std::nullopt) << "exists already";
    EXPECT_EQ(FileTool::CreateDirectory("file.txt"), std::nullopt) << "no directory part";
}

TEST_F(FileToolTest, ClearFolderEmptiesAndKeepsTheFolderAndIgnoresMissingOnes) {
    dir.Write("c/a.txt", "a");
    dir.Write("c/sub/deeper/b.txt", "b");
    FileTool::ClearFolder(dir / "c");
    EXPECT_TRUE(fs::is_directory(dir / "c"));
    EXPECT_TRUE(fs::is_empty(dir / "c"));
    EXPECT_NO_THROW(FileTool::ClearFolder(dir / "missing"));
}

TEST_F(FileToolTest, DeleteEmptyFolderRemovesEmptyChainsButKeepsTheRootAndFilledFolders) {
    fs::create_directories(dir / "r/empty/emptier");
    dir.Write("r/full/keep.txt", "k");
    fs::create_directories(dir / "r/full/empty");
    // Children must go before their parents: removing "emptier" leaves "empty" with nothing in it,
    // so it goes as well. "full" stays because of keep.txt, though its own empty subfolder is
    // removed.
    FileTool::DeleteEmptyFolder(dir / "r");
    EXPECT_FALSE(fs::exists(dir / "r/empty")) << "a parent emptied by its child's removal goes too";
    EXPECT_FALSE(fs::exists(dir / "r/full/empty"));
    EXPECT_TRUE(fs::exists(dir / "r/full/keep.txt"));

    fs::create_directories(dir / "bare");
    // The folder passed in is kept even when it has nothing inside.
    FileTool::DeleteEmptyFolder(dir / "bare");
    EXPECT_TRUE(fs::is_directory(dir / "bare"));
}

TEST_F(FileToolTest, BytesAppendByDefaultAndReplaceOnRequest) {
    const std::string path = dir / "new/folder/data.bin";
    // The missing parents "new/folder" are created on the way. With no third argument the bytes
    // are appended, so two writes of 4 bytes make 8; passing false replaces the content.
    EXPECT_TRUE(FileTool::WriteBytesToFile(path, B(std::string_view("ab\0c", 4))));
    EXPECT_TRUE(FileTool::WriteBytesToFile(path, B(std::string_view("ab\0c", 4))));
    EXPECT_EQ(FileTool::ReadBytesFromFile(path), B(std::string_view("ab\0cab\0c", 8)));
    EXPECT_EQ(FileTool::GetFileSize(path), 8);
    EXPECT_TRUE(FileTool::WriteBytesToFile(path, B("z"), false));
    EXPECT_EQ(FileTool::ReadBytesFromFile(path), B("z"));
    EXPECT_FALSE(FileTool::WriteBytesToFile("", B("z")));
    // Reading tells a missing file apart through nullopt, but GetFileSize answers 0, the same as
    // for an empty file.
    EXPECT_EQ(FileTool::ReadBytesFromFile(dir / "missing"), std::nullopt);
    EXPECT_EQ(FileTool::GetFileSize(dir / "missing"), 0);
    EXPECT_TRUE(log.lines().empty()) << "missing files are not failures";
}

TEST_F(FileToolTest, TextIsWrittenWithoutByteOrderMarkAndReadWithoutTerminators) {
    const std::string path = dir / "deep/er/text.txt";
    EXPECT_TRUE(FileTool::WriteAllText(path, "\xc3\xa9t\xc3\xa9\r\nline2\rline3\n"));
    EXPECT_EQ(dir.Read("deep/er/text.txt"), "\xc3\xa9t\xc3\xa9\r\nline2\rline3\n") << "no byte-order mark";
    EXPECT_TRUE(FileTool::WriteAllText(path, "tail", true));
    // "\r\n", "\r" and "\n" each end one line, and "\r\n" does not yield an extra empty one. The
    // appended "tail" follows the last "\n" and so becomes a fourth line.
    EXPECT_EQ(FileTool::ReadAllLines(path), (std::vector<std::string>{"\xc3\xa9t\xc3\xa9", "line2", "line3", "tail"}));
    EXPECT_EQ(FileTool::ReadAllText(path, FileTool::utf8), "\xc3\xa9t\xc3\xa9\r\nline2\rline3\ntail");

    // The three bytes in front are the UTF-8 byte-order mark, which reading drops from the text.
    dir.Write("bom.txt", "\xEF\xBB\xBFhello");
    EXPECT_EQ(FileTool::ReadAllText(dir / "bom.txt"), "hello");
    EXPECT_EQ(FileTool::ReadAllText(dir / "missing.txt"), std::nullopt);
    // An encoding the tool does not accept makes the write fail instead of falling back to UTF-8.
    EXPECT_FALSE(FileTool::WriteAllText(dir / "x.txt", "x", false, "utf-16"));
    EXPECT_FALSE(FileTool::WriteAllText(dir.str(), "x")) << "a folder is in the way";
    EXPECT_EQ(log.Count(LogKind::Error), 0u) << "WriteAllText does not log";
}

TEST_F(FileToolTest, FileInfoDescribesThePathAndRefusesMalformedOnes) {
    const auto path = dir.Write("info/name.ext", "12345");
    const auto info = FileTool::GetFileInfo(path);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->Exists);
    EXPECT_EQ(info->Length, 5);
    EXPECT_EQ(info->Name, "name.ext");
    EXPECT_EQ(info->Extension, ".ext");
    EXPECT_EQ(info->DirectoryName, dir / "info");
    // A missing path still yields an info object, with Exists false, so callers must look at that
    // field and not only at whether a value came back.
    EXPECT_FALSE(FileTool::GetFileInfo(dir / "info/none")->Exists);
    // The explicit length carries a zero byte into the path. This gives nullopt and the one error
    // counted below, which also shows that the missing path above logged none.
    EXPECT_EQ(FileTool::GetFileInfo(std::string("a\0b", 3)), std::nullopt);
    EXPECT_EQ(log.Count(LogKind::Error), 1u);
}

TEST_F(FileToolTest, FileContentReadsLocalLocationsOrGivesTheDefault) {
    const auto path = dir.Write("c.txt", "content");
    EXPECT_EQ(FileTool::GetFileContent(path, "def"), "content");
    EXPECT_EQ(FileTool::GetFileContent("file://" + path, "def"), "content");
    EXPECT_EQ(FileTool::GetFileContent(dir / "none.txt", "def"), "def");
}

TEST_F(FileToolTest, CopyCreatesTheParentAndHonoursOverwrite) {
    const auto src = dir.Write("src.txt", "one");
    EXPECT_TRUE(FileTool::Copy(src, dir / "out/deep/dst.txt"));
    EXPECT_EQ(dir.Read("out/deep/dst.txt"), "one");
    // The source changes first, so that finding "one" in the destination proves the copy was
    // refused. Without the third argument the next copy overwrites.
    dir.Write("src.txt", "two");
    EXPECT_FALSE(FileTool::Copy(src, dir / "out/deep/dst.txt", false));
    EXPECT_EQ(dir.Read("out/deep/dst.txt"), "one");
    EXPECT_TRUE(FileTool::Copy(src, dir / "out/deep/dst.txt"));
    EXPECT_EQ(dir.Read("out/deep/dst.txt"), "two");
    EXPECT_TRUE(FileTool::CopyFullPath(src, dir / "out/full.txt"));
    EXPECT_EQ(dir.Read("out/full.txt"), "two");
}

// A missing source used to report success and leave an empty destination
// folder behind; callers then believed the file was in place.
TEST_F(FileToolTest, CopyAndMoveOfAMissingSourceFailWithAWarningAndCreateNothing) {
    // Plain function pointers lose default arguments, so small lambdas wrap the calls to give all
    // three the same signature.
    struct Case {
        const char* name;
        bool (*op)(const std::string&, const std::string&);
    };
    const Case cases[] = {
        {"Copy", [](const std::string& a, const std::string& b) { return FileTool::Copy(a, b); }},
        {"CopyFullPath", [](const std::string& a, const std::string& b) { return FileTool::CopyFullPath(a, b); }},
        {"Move", [](const std::string& a, const std::string& b) { return FileTool::Move(a, b); }},
    };
    for (const auto& c : cases) {
        // Clearing the log makes the count of one warning hold for each operation separately.
        log.Clear();
        EXPECT_FALSE(c.op(dir / "missing.txt", dir / (std::string("dest-") + c.name + "/file.txt"))) << c.name;
        // Not even the destination's parent may appear, so the source has to be checked before any
        // folder is made.
        EXPECT_FALSE(fs::exists(dir / (std::string("dest-") + c.name))) << c.name;
        EXPECT_EQ(log.Count(LogKind::Warning), 1u) << c.name;
    }
}

TEST_F(FileToolTest, MoveMovesFilesAndFoldersButNeverOntoAnExistingDestination) {
    const auto file = dir.Write("m/a.txt", "a");
    EXPECT_TRUE(FileTool::Move(file, dir / "m/b.txt"));
    EXPECT_EQ(dir.Read("m/b.txt"), "a");
    EXPECT_FALSE(fs::exists(file));

    dir.Write("m/c.txt", "c");
    // An occupied destination is left as it was, and the refusal is logged as an error, not as the
    // warning a missing source gets.
    EXPECT_FALSE(FileTool::Move(dir / "m/c.txt", dir / "m/b.txt"));
    EXPECT_EQ(dir.Read("m/b.txt"), "a");
    EXPECT_EQ(log.Count(LogKind::Error), 1u);

    EXPECT_TRUE(FileTool::Move(dir / "m", dir / "n"));
    EXPECT_EQ(dir.Read("n/b.txt"), "a");
    EXPECT_FALSE(fs::exists(dir / "m"));
}

TEST_F(FileToolTest, ReplaceExtRenamesAtAllDepthsAndReplacesTargets) {
    dir.Write("r/a.tmp", "a");
    dir.Write("r/sub/b.tmp", "b");
    dir.Write("r/sub/b.txt", "old");
    dir.Write("r/c.tmpx", "c");
    // Extensions are given without the dot and must match in full, so "c.tmpx" keeps its name.
    // b.tmp takes the place of the older b.txt beside it.
    FileTool::ReplaceExt(dir / "r", "tmp", "txt");
    EXPECT_EQ(dir.Read("r/a.txt"), "a");
    EXPECT_EQ(dir.Read("r/sub/b.txt"), "b");
    EXPECT_FALSE(fs::exists(dir / "r/a.tmp"));
    EXPECT_TRUE(fs::exists(dir / "r/c.tmpx"));
}

TEST_F(FileToolTest, MoveFolderToKeepsOneBackupOfEveryReplacedFile) {
    dir.Write("src/a.txt", "new");
    dir.Write("src/sub/s.txt", "sub");
    dir.Write("dst/a.txt", "old");
    dir.Write("dst/a.txt.bak", "older");
    // "old" moves to a.txt.bak, pushing out "older", before "new" takes its place. Only the latest
    // replaced version survives, and the source folder is gone at the end.
    FileTool::MoveFolderTo(dir / "src", dir / "dst");
    EXPECT_EQ(dir.Read("dst/a.txt"), "new");
    EXPECT_EQ(dir.Read("dst/a.txt.bak"), "old");
    EXPECT_EQ(dir.Read("dst/sub/s.txt"), "sub");
    EXPECT_FALSE(fs::exists(dir / "src"));
}

TEST_F(FileToolTest, CopyFolderToReplacesOnlyWhenCovering) {
    dir.Write("src/a.txt", "new");
    dir.Write("src/sub/b.txt", "b");
    FileTool::CopyFolderTo(dir / "src", dir / "dst");
    EXPECT_EQ(dir.Read("dst/sub/b.txt"), "b");
    dir.Write("src/a.txt", "newer");
    // Without the cover flag an existing file ends the copy with an exception, not a false result,
    // so callers need to catch it.
    EXPECT_THROW(FileTool::CopyFolderTo(dir / "src", dir / "dst"), fs::filesystem_error);
    EXPECT_EQ(dir.Read("dst/a.txt"), "new");
    FileTool::CopyFolderTo(dir / "src", dir / "dst", true);
    EXPECT_EQ(dir.Read("dst/a.txt"), "newer");
    EXPECT_TRUE(fs::exists(dir / "src/a.txt"));
}

TEST_F(FileToolTest, GetAllFilePathsFollowsPatternOrderDepthAndPathLists) {
    dir.Write("g/b.png", "");
    dir.Write("g/a.png", "");
    dir.Write("g/c.jpg", "");
    dir.Write("g/x.txt", "");
    dir.Write("g/sub/d.png", "");
    const std::string g = dir / "g";
    // The parts of the pattern are handled one after another and sorted within each part, so the
    // .png files of all depths come before c.jpg.
    EXPECT_EQ(FileTool::GetAllFilePaths(g, "*.png|*.jpg"),
              (std::vector<std::string>{g + "/a.png", g + "/b.png", g + "/sub/d.png", g + "/c.jpg"}));
    // Depth 0 stays in the folder itself, which leaves out sub/d.png.
    EXPECT_EQ(FileTool::GetAllFilePaths(g, "*.png", 0), (std::vector<std::string>{g + "/a.png", g + "/b.png"}));
    EXPECT_EQ(FileTool::GetAllFilePaths(g + "/", "?.jpg"), (std::vector<std::string>{g + "/c.jpg"}));
    // "*.png" finds a.png, b.png and sub/d.png, and "a*" finds a.png again, which makes 4.
    EXPECT_EQ(FileTool::GetAllFilePaths(g, "*.png|a*").size(), 4u) << "a file matching two parts is listed twice";

    const auto abcFile = dir.Write("abc/file.txt", "");
    // When the path is itself a file, "abc" is accepted although it stands only in the folder's
    // name, so the pattern is not held against the file name alone.
    EXPECT_EQ(FileTool::GetAllFilePaths(abcFile, "abc"), std::vector<std::string>{abcFile});
    EXPECT_EQ(FileTool::GetAllFilePaths(abcFile, "*"), std::vector<std::string>{abcFile});
    EXPECT_TRUE(FileTool::GetAllFilePaths(abcFile, "zzz").empty());
    EXPECT_TRUE(FileTool::GetAllFilePaths(dir / "missing").empty());

    EXPECT_EQ(FileTool::GetAllFilePaths(std::vector<std::string>{abcFile, g}, "*.jpg"),
              (std::vector<std::string>{g + "/c.jpg"}));
    // Results for several paths are joined as they come; naming a file twice lists it twice.
    EXPECT_EQ(FileTool::GetAllFilePaths(std::vector<std::string>{abcFile, abcFile}).size(), 2u);
}

TEST_F(FileToolTest, DeleteFileRemovesFilesOnly) {
    const auto file = dir.Write("d.txt", "x");
    FileTool::DeleteFile(file);
    EXPECT_FALSE(fs::exists(file));
    FileTool::DeleteFile(dir / "missing");
    // Given a folder, DeleteFile does nothing and logs nothing, just as for a missing file.
    FileTool::DeleteFile(dir.str());
    EXPECT_TRUE(fs::exists(dir.path()));
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace

/*
 * Exercises extraction and zip writing against real command-line tools, so that the library has to
 * agree with formats it did not produce itself. Each test works in its own temporary directory: it
 * stages files, packs them with zip, 7z or bsdtar, then extracts and compares bytes, or checks
 * that a refusal left nothing behind. The parameterised suites run one body over several tools or
 * several hostile entry names. The writer is tested the other way round, with unzip reading what
 * it made. The tools have to be installed, since packing commands that fail also fail the tests.
 */
#include "platform/archive/Archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/archive/Extract.h"
#include "support/TempDir.h"
#include "support/TestBytes.h"

namespace citadel::archive {
namespace {

using testing::TempDir;
using testing::Pattern;
namespace fs = std::filesystem;

// The result is the raw status of std::system, so callers compare it with 0 only. The redirection
// binds to the last command of an "a && b" chain.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Stored name to content, built once and shared by packing and checking, so the two cannot
// disagree. The set covers a top-level file, a 300000-byte one, an empty one and one several
// folders deep.
const std::map<std::string, std::string>& Files() {
    static const std::map<std::string, std::string> files = {
        {"top.txt", "top level"},
        {"bundles/ui/main.respak", Pattern(300000, 3)},
        {"bundles/empty.bin", ""},
        {"deep/a/b/c.lua", "return 42\n"},
    };
    return files;
}

// Stages Files() in "src" and packs them with a real tool; the archive's path.
std::string Pack(const TempDir& dir, const std::string& tool) {
    // The files go below src while every archive is written beside it, so an archive never packs
    // itself.
    for (const auto& [name, content] : Files()) dir.Write("src/" + name, content);
    const std::string src = dir / "src";
    // All four command strings are built but only the chosen one runs. The / operator binds
    // tighter than +, so each path is joined before it is appended. Two tools share the name
    // a.zip, which works because each test packs into a directory of its own.
    const std::map<std::string, std::string> commands = {
        {"zip", "cd " + src + " && zip -qr ../a.zip ."},
        {"7z", "cd " + src + " && 7z a -bd ../a.7z ."},
        {"bsdtar-zip", "bsdtar --format zip -C " + src + " -cf " + dir / "a.zip" + " ."},
        {"tar.gz", "bsdtar -czf " + dir / "a.tgz" + " -C " + src + " ."},
    };
    const std::map<std::string, std::string> outputs = {
        {"zip", "a.zip"}, {"7z", "a.7z"}, {"bsdtar-zip", "a.zip"}, {"tar.gz", "a.tgz"}};
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function must return a path.
    EXPECT_EQ(Shell(commands.at(tool)), 0) << tool;
    return dir / outputs.at(tool);
}

// The parameter is a key of the two maps in Pack; an unknown key makes at() throw.
class ArchiveByTool : public ::testing::TestWithParam<std::string> {};

TEST_P(ArchiveByTool, UnpacksEveryFileWithProgressUpToTheArchiveLength) {
    TempDir dir;
    const std::string archive = Pack(dir, GetParam());
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    ExtractOptions options;
    // Only the two numbers are kept. They are checked after extraction, when the whole sequence is
    // known.
    options.onEntry = [&](const ArchiveEntry&, std::int64_t done, std::int64_t total) { reports.emplace_back(done, total); };
    const auto result = ExtractAll(archive, dir / "out", options);
    EXPECT_FALSE(result.stopped);
    // The tools also store folder entries for "." and its subfolders, so this holds only if
    // filesWritten counts files and not folders.
    EXPECT_EQ(result.filesWritten, static_cast<std::int64_t>(Files().size()));
    // A plain comparison inside EXPECT_TRUE keeps a mismatch from printing 300000 bytes; the name
    // is enough to find the file.
    for (const auto& [name, content] : Files()) EXPECT_TRUE(dir.Read("out/" + name) == content) << name;
    // Without this, an extraction that never reported would pass the loop below unchecked.
    ASSERT_FALSE(reports.empty());
    const auto length = static_cast<std::int64_t>(fs::file_size(archive));
    for (std::size_t i = 0; i < reports.size(); ++i) {
        // The total is the size of the archive on disk, not the unpacked size, so progress counts
        // against the packed length. It must be the same in every report, while the done value may
        // stand still but never fall.
        EXPECT_EQ(reports[i].second, length);
        EXPECT_LE(reports[i].first, length);
        if (i > 0) {
            EXPECT_GE(reports[i].first, reports[i - 1].first);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RealTools, ArchiveByTool, ::testing::Values("zip", "7z", "bsdtar-zip", "tar.gz"),
                         [](const auto& param) {
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so "tar.gz" becomes "tar_gz". Names must still
                             // differ after the replacement.
                             std::string name = param.param;
                             for (auto& c : name) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(ZipWriter, WritesAnArchiveTheZipToolsRead) {
    TempDir dir;
    const std::string big = Pattern(1 << 20, 9);
    dir.Write("in/one", "first");
    dir.Write("in/two", big);
    // Each pair is the name stored in the archive, then the file to read. The two differ here, so
    // a writer that stored the source path would be caught.
    WriteZip(dir / "w.zip", {{"x/one.txt", dir / "in/one"}, {"two.bin", dir / "in/two"}});
    ASSERT_EQ(Shell("unzip -q " + dir / "w.zip" + " -d " + dir / "check"), 0);
    EXPECT_EQ(dir.Read("check/x/one.txt"), "first");
    EXPECT_TRUE(dir.Read("check/two.bin") == big);
    // The big file is 1048576 bytes, so the archive must stay below 1052672. That leaves 4096
    // bytes for headers and the five-byte file, and data that does not shrink must not grow much
    // either.
    EXPECT_LT(fs::file_size(dir / "w.zip"), big.size() + 4096);
}

// Throwing is not enough: a half-written archive left at the destination could be taken for a
// complete one.
TEST(ZipWriter, AMissingSourceFailsAndLeavesNoArchive) {
    TempDir dir;
    EXPECT_THROW(WriteZip(dir / "w.zip", {{"a", dir / "missing"}}), ArchiveError);
    EXPECT_FALSE(fs::exists(dir / "w.zip"));
}

struct Traversal {
    // Used in failure messages and, with other characters replaced, as the test's name, so it must
    // be unique.
    const char* why;
    // Serves both as the archive's file extension and, after a translation for 7z, as bsdtar's
    // format name.
    std::string format;
    // Pasted into a bsdtar substitution that uses commas as delimiters inside single quotes, so it
    // may contain neither. A backslash is an escape there, which is why one stored backslash is
    // written as two, or four in the C++ literal.
    std::string storedName;
};

class TraversalEntry : public ::testing::TestWithParam<Traversal> {};

TEST_P(TraversalEntry, IsRefusedAndNothingLandsOutsideTheTarget) {
    const auto& c = GetParam();
    TempDir dir;
    dir.Write("src/f", "payload");
    const std::string archive = dir / ("t." + c.format);
    // bsdtar calls this format "7zip", while the file keeps the usual extension.
    const std::string format = c.format == "7z" ? "7zip" : c.format;
    // The -s rule renames the harmless file f to the hostile name while packing, and -P stops
    // bsdtar from stripping a leading slash.
    ASSERT_EQ(Shell("bsdtar -P --format " + format + " -C " + dir / "src" + " -cf " + archive + " -s ',^f$," +
                  c.storedName + ",' f"),
              0);
    // The target sits three levels down so that names climbing out of it still end inside the
    // temporary directory, where the walk below can see them. For example, "x/../../../evil" would
    // land at a/evil.
    fs::create_directories(dir / "a/b/target");
    try {
        ExtractAll(archive, dir / "a/b/target");
        ADD_FAILURE() << c.why << ": not refused";
    } catch (const ArchiveError& e) {
        // The message is checked because an archive that merely failed to open would raise the
        // same exception type.
        EXPECT_NE(std::string(e.what()).find("would resolve outside the target"), std::string::npos) << e.what();
    }
    for (const auto& item : fs::recursive_directory_iterator(dir.path())) {
        if (!item.is_regular_file()) continue;
        const auto rel = fs::relative(item.path(), dir.path()).generic_string();
        // Only the staged source and the archive itself may exist, so a file written before the
        // refusal is caught too.
        EXPECT_TRUE(rel == "src/f" || rel == "t." + c.format) << c.why << " wrote " << rel;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, TraversalEntry,
    ::testing::Values(Traversal{"parent", "zip", "../evil"}, Traversal{"deep parent", "zip", "x/../../../evil"},
                      Traversal{"absolute", "zip", "/tmp/citadel-evil"},
                      Traversal{"backslash parent", "zip", "..\\\\evil"}, Traversal{"7z parent", "7z", "a/../../x"}),
    [](const auto& param) {
        std::string name = param.param.why;
        for (auto& c : name) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// Even a link to a harmless neighbour must be refused, so the decision cannot rest on where the
// link points.
TEST(Extract, LinkEntriesAreRefusedWhereverTheyPoint) {
    for (const std::string target : {"/etc/passwd", "../outside", "inside.txt"}) {
        SCOPED_TRACE(target);
        TempDir dir;
        dir.Write("src/inside.txt", "x");
        fs::create_symlink(target, dir.path() / "src/l");
        ASSERT_EQ(Shell("bsdtar --format zip -C " + dir / "src" + " -cf " + dir / "l.zip" + " l"), 0);
        EXPECT_THROW(ExtractAll(dir / "l.zip", dir / "dst"), ArchiveError);
        // symlink_status looks at the link itself. Following it would report a dangling link, such
        // as one to the absent dst/inside.txt, as not existing and hide the failure.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "dst/l")));
    }
}

// The entry name sub/f is harmless here; the danger lies in the target, where sub already is a
// link leading elsewhere. Checking names alone would not catch it.
TEST(Extract, AFolderLinkInTheTargetIsNeverWrittenThrough) {
    TempDir dir;
    dir.Write("src/sub/f", "x");
    ASSERT_EQ(Shell("cd " + dir / "src" + " && zip -qr ../a.zip sub"), 0);
    fs::create_directories(dir.path() / "elsewhere");
    fs::create_directories(dir.path() / "dst");
    fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "dst/sub");
    EXPECT_THROW(ExtractAll(dir / "a.zip", dir / "dst"), ArchiveError);
    EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
}

TEST(Extract, WithoutOverwriteExistingFilesAreKept) {
    TempDir dir;
    const std::string archive = Pack(dir, "zip");
    dir.Write("out/top.txt", "mine");
    ExtractOptions options;
    options.overwrite = false;
    ExtractAll(archive, dir / "out", options);
    EXPECT_EQ(dir.Read("out/top.txt"), "mine");
    // The deeper file shows that a kept file is skipped and does not end the extraction.
    EXPECT_EQ(dir.Read("out/deep/a/b/c.lua"), "return 42\n");
}

TEST(Extract, AStopRequestEndsTheExtractionAtOnce) {
    TempDir dir;
    const std::string archive = Pack(dir, "zip");
    int entries = 0;
    ExtractOptions options;
    options.onEntry = [&](const ArchiveEntry&, std::int64_t, std::int64_t) { ++entries; };
    // The condition turns true during the first onEntry call, so it must be polled again before a
    // second entry is reported. Stopping is a normal return with stopped set, not an exception.
    options.shouldStop = [&] { return entries >= 1; };
    const auto result = ExtractAll(archive, dir / "out", options);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(entries, 1);
}

TEST(Extract, MissingAndDamagedArchivesAreErrors) {
    TempDir dir;
    EXPECT_THROW(ExtractAll(dir / "none.zip", dir / "out"), ArchiveError);
    // The bytes begin like a zip entry header but nothing valid follows, so recognising the
    // signature must not be enough.
    dir.Write("bad.zip", "PK\3\4 not really an archive at all");
    EXPECT_THROW(ExtractAll(dir / "bad.zip", dir / "out"), ArchiveError);
    dir.Write("plain.txt", "just text");
    // Constructing the reader is already enough to fail; no entry has to be asked for.
    EXPECT_THROW(ArchiveReader(dir / "plain.txt"), ArchiveError);
}

}  // namespace
}  // namespace citadel::archive

/*
 * Unpacks archives made by real command-line tools and checks the results, the progress numbers
 * and the rules for starting and stopping. Most tests go through the static DownLoadFile calls: a
 * start call makes an unpacker current, a worker thread runs it, and size and error become visible
 * as frames hand them over, which WaitForSeen imitates. An unpacker stays current after success or
 * failure until StopDecompress or Reset, and a further start is refused meanwhile. The last test
 * drives a RarCompress object directly to show that it runs once only.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "download/DownLoadFile.h"
#include "download/DownloadTestSupport.h"
#include "platform/archive/Archive.h"
#include "platform/engine/Engine.h"
#include "support/TempDir.h"

namespace GameFramework {
namespace {

using namespace std::chrono_literals;
using citadel::testing::Pattern;
using citadel::testing::TempDir;
using citadel::testing::WaitFor;
using citadel::testing::WaitForSeen;
namespace fs = std::filesystem;

// The redirection applies to the last command of a chain, such as the zip in "cd x && zip".
// Success is an exit status of 0.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

class UnpackTest : public ::testing::Test {
protected:
    void SetUp() override { DownLoadFile::Reset(); }
    void TearDown() override { DownLoadFile::Reset(); }

    // `count` files of `size` bytes under "src", packed by `tool`.
    std::string Pack(const std::string& tool, int count, std::size_t size) {
        for (int i = 0; i < count; ++i) {
            // The index is the seed, so each file has its own content and a test can compute the
            // expected bytes again without keeping them.
            dir.Write("src/b/f" + std::to_string(i) + ".respak", Pattern(size, static_cast<unsigned>(i)));
        }
        const std::string src = dir / "src";
        const std::string name = tool == "7z" ? "u.7z" : "u.zip";
        // The tool runs inside "src" so that the stored names are relative to it. The archive goes
        // one level up, or it would lie in the folder being packed.
        const std::string command = tool == "7z" ? "7z a -bd ../" + name + " ." : "zip -qr ../" + name + " .";
        EXPECT_EQ(Shell("cd " + src + " && " + command), 0);
        return dir / name;
    }
    // Progress is measured in bytes of the archive, not of the unpacked files, so reaching the
    // archive's length is the end. The check against 0 keeps the state before the first report
    // from passing.
    static bool Finished() {
        return DownLoadFile::compressFileSize > 0 && DownLoadFile::decompressSize == DownLoadFile::compressFileSize;
    }

    TempDir dir;
};

TEST_F(UnpackTest, ArchivesFromRealToolsUnpackWithProgressEndingAtTheArchiveLength) {
    for (const std::string tool : {"zip", "7z"}) {
        SCOPED_TRACE(tool);
        // The unpacker of the previous tool is still current and would make the next start answer
        // 1. The folder is then emptied, so the zip round's output cannot stand in for that of 7z.
        DownLoadFile::StopDecompress();
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        const std::string archive = Pack(tool, 12, 40000);
        ASSERT_EQ(DownLoadFile::StartDecompress(archive, dir / "cache", 0, 0, true), 0);
        // Also ends on an error, so a failed unpack is reported with its text instead of running
        // into the time-out.
        ASSERT_TRUE(WaitForSeen([] { return Finished() || !DownLoadFile::decompressError().empty(); }));
        EXPECT_EQ(DownLoadFile::decompressError(), "");
        EXPECT_EQ(DownLoadFile::compressFileSize.load(), static_cast<std::int64_t>(fs::file_size(archive)));
        EXPECT_EQ(DownLoadFile::curCompressFilePath(), archive);
        for (int i = 0; i < 12; ++i) {
            EXPECT_TRUE(dir.Read("cache/b/f" + std::to_string(i) + ".respak") ==
                        Pattern(40000, static_cast<unsigned>(i)));
        }
    }
}

TEST_F(UnpackTest, StartAnswersOneWhileAnUnpackerIsCurrentAndTwoForSmallOrMissingArchives) {
    const std::string archive = Pack("zip", 2, 1000);
    EXPECT_EQ(DownLoadFile::StartDecompress(dir / "missing.zip", dir / "out", 0, 0, true), 2);
    // The fourth argument is a size the archive must exceed: one exactly as long as the limit is
    // still refused with 2.
    EXPECT_EQ(DownLoadFile::StartDecompress(archive, dir / "out", 0, static_cast<std::int64_t>(fs::file_size(archive)),
                                            true),
              2);
    // This variant makes the unpacker current but leaves starting the thread to
    // StartDecompressThreader below. The refusal that follows shows that being current is enough
    // to block another start, even before any work is done.
    EXPECT_EQ(DownLoadFile::StartDecompressEx(archive, dir / "out", 0, 0, true), 0);
    EXPECT_EQ(DownLoadFile::StartDecompress(archive, dir / "other", 0, 0, true), 1);
    EXPECT_FALSE(fs::exists(dir / "other"));
    DownLoadFile::StartDecompressThreader();
    ASSERT_TRUE(WaitForSeen(Finished));
    EXPECT_TRUE(fs::exists(dir / "out/b/f1.respak"));
}

TEST_F(UnpackTest, ATraversalArchiveFailsOnceWithItsErrorAndWritesNothingOutside) {
    dir.Write("src/f", "payload");
    // The -s rule renames the entry f to ../../escaped and -P keeps the dots. Unpacked into
    // a/b/cache, that name would lead to a/escaped, one of the two places checked below.
    ASSERT_EQ(Shell("bsdtar -P --format zip -C " + dir / "src" + " -cf " + dir / "evil.zip" + " -s ',^f$,../../escaped,' f"),
              0);
    DownLoadFile::StartDecompressThreader();
    ASSERT_EQ(DownLoadFile::StartDecompressEx(dir / "evil.zip", dir / "a/b/cache", 0, 0, true), 0);
    ASSERT_TRUE(WaitForSeen([] { return !DownLoadFile::decompressError().empty(); }));
    EXPECT_NE(DownLoadFile::decompressError().find("outside"), std::string::npos);
    // The failed unpacker stays current but is not run again.
    DownLoadFile::SetDecompressError({});
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(DownLoadFile::decompressError(), "");
    EXPECT_FALSE(fs::exists(dir / "escaped"));
    EXPECT_FALSE(fs::exists(dir / "a/escaped"));
    // Still 1: a failure does not free the place for a new unpacker.
    EXPECT_EQ(DownLoadFile::StartDecompress(dir / "evil.zip", dir / "x", 0, 0, true), 1);
}

TEST_F(UnpackTest, StopDecompressEndsTheRunningUnpackBeforeANewOneMayStart) {
    const std::string archive = Pack("zip", 40, 2000);
    // With 20 ms between entries, 40 files take about 0.8 s, so the stop after the first progress
    // falls in the middle of the run.
    ASSERT_EQ(DownLoadFile::StartDecompress(archive, dir / "out", 20, 0, true), 0);
    ASSERT_TRUE(WaitForSeen([] { return DownLoadFile::decompressSize > 0; }));
    DownLoadFile::StopDecompress();
    std::size_t written = 0;
    for (const auto& item : fs::recursive_directory_iterator(dir.path() / "out")) written += item.is_regular_file();
    // Long enough for about five more entries if the thread were still working. An unchanged count
    // shows that StopDecompress returned only after the writing had ended, and fewer than 40 files
    // show that it really cut the run short.
    std::this_thread::sleep_for(100ms);
    std::size_t later = 0;
    for (const auto& item : fs::recursive_directory_iterator(dir.path() / "out")) later += item.is_regular_file();
    EXPECT_EQ(later, written);
    EXPECT_LT(written, 40u);
    EXPECT_EQ(DownLoadFile::StartDecompress(archive, dir / "again", 0, 0, true), 0);
    ASSERT_TRUE(WaitForSeen(Finished));
}

TEST_F(UnpackTest, ADeterministicRunSeesTheUnpackEndAtTheFrameTheArchiveFixesHoweverSlowTheThread) {
    citadel::engine::ResetEngine();
    const std::string archive = Pack("zip", 12, 40000);
    citadel::engine::FrameDriver driver;
    std::vector<std::int64_t> seen;  // decompressSize at each frame
    // Notes what each frame sees, without any waiting in the test itself.
    citadel::engine::FrameDriver::AddFrameHook([&seen] { seen.push_back(DownLoadFile::decompressSize); });
    // 5 ms between entries: the thread is still at work when the first frame is due.
    ASSERT_EQ(DownLoadFile::StartDecompress(archive, dir / "cache", 5, 0, true), 0);
    // Twelve entries at 5 ms need about 60 ms, far more than two frames would take if run without
    // waiting. Both frames must still see the full size, so the result depends on the archive and
    // not on the thread's speed.
    driver.RunDeterministic(2, 0.02f);
    const auto size = static_cast<std::int64_t>(fs::file_size(archive));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{size, size}));
    EXPECT_TRUE(Finished());
    citadel::engine::ResetEngine();
}

TEST(RarCompress, AnUnpackerRunsOnceAndNeverOnTwoThreads) {
    TempDir dir;
    for (int i = 0; i < 10; ++i) dir.Write("src/f" + std::to_string(i), "x");
    ASSERT_EQ(Shell("cd " + dir / "src" + " && zip -qr ../a.zip ."), 0);
    RarCompress rar;
    // Filled by the first thread and read here only after join(), so it needs no lock.
    std::vector<std::int64_t> reports;
    // The first run is held at its first report until the second call has
    // returned, so the two always overlap; a second call that waited for
    // the first would return only after the first had ended.
    std::atomic<bool> firstReported{false};
    std::atomic<bool> secondReturned{false};
    std::atomic<bool> firstEnded{false};
    std::thread first([&] {
        rar.DeCompress(dir / "a.zip", dir / "out",
                       [&](std::int64_t done, std::int64_t) {
                           reports.push_back(done);
                           firstReported = true;
                           // Holds only the first report in effect, since the flag stays set
                           // afterwards. The 60 s bound keeps a second call that never returns
                           // from blocking the first for good.
                           WaitFor([&] { return secondReturned.load(); }, 60s);
                       },
                       20, true);
        firstEnded = true;
    });
    const bool overlapping = WaitFor([&] { return firstReported.load(); });
    if (overlapping) rar.DeCompress(dir / "a.zip", dir / "second", nullptr, 0, true);
    // Read before the first run is released. Had the second call waited for the first, the first
    // would have ended by now and this would be false.
    const bool firstStillRunning = !firstEnded.load();
    // Released and joined before any ASSERT, because an ASSERT leaves the function, and destroying
    // a thread that has not been joined ends the program.
    secondReturned = true;
    first.join();
    ASSERT_TRUE(overlapping);
    EXPECT_TRUE(firstStillRunning);
    EXPECT_FALSE(fs::exists(dir / "second"));
    EXPECT_TRUE(rar.isDone());
    const auto length = static_cast<std::int64_t>(fs::file_size(dir / "a.zip"));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), length);
    // Only the last report may equal the archive's length. Waits that take this equality as the
    // end of an unpack rely on it.
    for (std::size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_LT(reports[i], length);
    // A finished object does not run again either: the call returns without creating "third".
    rar.DeCompress(dir / "a.zip", dir / "third", nullptr, 0, true);
    EXPECT_FALSE(fs::exists(dir / "third"));
}

}  // namespace
}  // namespace GameFramework

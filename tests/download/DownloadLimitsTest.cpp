// Downloads and unpacking against content that would fill the disk: a
// server that sends an endless body, one that announces 3 GiB, a zip bomb
// made by zip, and a disk whose free space is down to its reserve.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <filesystem>
#include <thread>

#include "download/DownLoadFile.h"
#include "download/DownloadTestSupport.h"
#include "download/MultiDownloader.h"
#include "platform/engine/FrameDriver.h"
#include "support/HttpTestServer.h"
#include "support/ScopedLimits.h"
#include "support/TempDir.h"

namespace GameFramework {
namespace {

using namespace std::chrono_literals;
using citadel::testing::HttpFault;
using citadel::testing::HttpTestServer;
using citadel::testing::Pattern;
using citadel::testing::ScopedBuildSetting;
using citadel::testing::ScopedFreeSpace;
using citadel::testing::TempDir;
using citadel::testing::WaitFor;
namespace fs = std::filesystem;

// 1 MiB, sixteen times the 64 KiB body that the server holds under "/big", so an ordinary download
// passes this limit.
constexpr std::int64_t kLimit = 1 << 20;
// 3 << 30 is 3221225472, past the largest 32-bit int (2147483647), so the shift has to be done in
// 64 bits. The same digits are expected in an error text further down.
constexpr std::int64_t kThreeGiB = std::int64_t{3} << 30;

HttpFault EndlessBody() { return HttpFault{.endlessBody = true}; }
// The body is endless as well, so a client that ignored the announced length would still run into
// the limit while reading.
HttpFault AnnouncesThreeGiB() { return HttpFault{.announcedLength = kThreeGiB, .endlessBody = true}; }

// What one download call reported at its end.
struct Outcome {
    bool succeeded = false;
    std::string error;
};

// Wraps four different ways of starting a download in methods of one signature, each of which
// blocks until its call has ended and returns an Outcome. The tests can then loop over kCalls and
// hold each way to the same expectations.
class DownloadLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both downloaders are used through static calls and keep their state between tests in one
        // process, so it is cleared before and after each test.
        DownLoadFile::Reset();
        MultiDownloader::Reset();
        DownLoadFile::StartDownThreader();
        server.Put("/big", Pattern(64 << 10));
    }
    void TearDown() override {
        // The downloaders are reset while the server is still up, so a transfer left running is
        // ended from the client's side first.
        DownLoadFile::Reset();
        MultiDownloader::Reset();
        server.Stop();
    }

    Outcome WebLoaderDownload(const std::string& file) {
        EXPECT_TRUE(DownLoadFile::DownLoad(server.Url("/big"), file, 0));
        // Only FINISHED and ENDED count as the end. A failure shows another status on the way, and
        // returning at that one would let the caller read a status that is about to change.
        EXPECT_TRUE(WaitFor([] { return DownLoadFile::downStatus == DownLoadFile::STATUS_FINISHED ||
                                        DownLoadFile::downStatus == DownLoadFile::STATUS_ENDED; }));
        return {DownLoadFile::downStatus == DownLoadFile::STATUS_FINISHED, DownLoadFile::downError()};
    }
    Outcome SimpleDownload(const std::string& file) {
        EXPECT_TRUE(DownLoadFile::DownLoadEx(server.Url("/big"), file, 0));
        // A failure of this call rests at STATUS_FAILED and does not move on to ENDED, so the wait
        // takes any status from FINISHED upward.
        EXPECT_TRUE(WaitFor([] { return DownLoadFile::downStatus >= DownLoadFile::STATUS_FINISHED; }));
        return {DownLoadFile::downStatus == DownLoadFile::STATUS_FINISHED, DownLoadFile::downError()};
    }
    Outcome EngineDownload(const std::string& file) {
        citadel::engine::FrameDriver driver;
        std::optional<Outcome> outcome;
        EXPECT_TRUE(DownLoadFile::EngineRequestDownload(
            server.Url("/big"), file, [&](bool ok, std::string error) { outcome = Outcome{ok, error}; }, true));
        // The callback fills `outcome` while frames are run, so the loop has to drive them itself.
        // It gives up after 10000 rounds of at least 1 ms each, about ten seconds, and then
        // reports "no end".
        for (int i = 0; i < 10000 && !outcome; ++i) {
            driver.RunFrame(0.001f);
            std::this_thread::sleep_for(1ms);
        }
        return outcome.value_or(Outcome{false, "no end"});
    }
    Outcome BatchDownload(const std::string& file) {
        std::optional<Outcome> outcome;
        MultiDownloader::Download(server.Url("/big"), file,
                                  [&](int, std::string error) { outcome = Outcome{error.empty(), error}; });
        // Completions are handed over inside Update(), so the wait must call it on each look.
        // Without it `outcome` would stay empty until the time-out. An empty error text is what
        // marks success here.
        EXPECT_TRUE(WaitFor([&] {
            MultiDownloader::Update();
            return outcome.has_value();
        }));
        return outcome.value_or(Outcome{false, "no end"});
    }

    using Call = Outcome (DownloadLimitsTest::*)(const std::string&);
    struct CallCase {
        const char* name;
        Call call;
    };
    // The names serve as trace text and, in the free-space test, as keys of the error map, so they
    // must stay distinct and match the lookups there.
    static constexpr CallCase kCalls[] = {
        {"DownLoad", &DownloadLimitsTest::WebLoaderDownload},
        {"DownLoadEx", &DownloadLimitsTest::SimpleDownload},
        {"EngineRequestDownload", &DownloadLimitsTest::EngineDownload},
        {"MultiDownloader", &DownloadLimitsTest::BatchDownload},
    };

    // Readies the fixture for another download within the same test. It drops the server's faults
    // but not the body stored by SetUp, so a fault has to be set after this call, not before it.
    void Reset() {
        DownLoadFile::Stop();
        MultiDownloader::Reset();
        server.ClearFaults();
    }

    HttpTestServer server;
    TempDir dir;
};

// Runs every call against both faults, eight downloads in all. Each must fail with a text, leave
// no file and stop reading early.
TEST_F(DownloadLimitsTest, EveryDownloadCallRefusesABodyPastTheLimitAndRemovesWhatArrived) {
    ScopedBuildSetting limit("download_max_bytes", std::to_string(kLimit));
    struct Fault {
        const char* name;
        HttpFault fault;
    };
    const Fault faults[] = {{"endless body", EndlessBody()}, {"announces 3 GiB", AnnouncesThreeGiB()}};
    int n = 0;
    for (const auto& call : kCalls) {
        for (const auto& fault : faults) {
            SCOPED_TRACE(std::string(call.name) + ", " + fault.name);
            Reset();
            server.SetFault("/big", fault.fault);
            // A new name for each run, so the check for a leftover file cannot be answered by an
            // earlier run.
            const std::string file = dir / ("f" + std::to_string(n++));
            // The server's counter keeps running across downloads, so only the difference belongs
            // to this one.
            const std::int64_t fillerBefore = server.FillerBytesSent();
            const Outcome outcome = (this->*call.call)(file);
            EXPECT_FALSE(outcome.succeeded);
            EXPECT_FALSE(outcome.error.empty());
            EXPECT_FALSE(fs::exists(file));
            // The client hung up soon after the limit; the socket buffers
            // hold what the server sent beyond it.
            EXPECT_LT(server.FillerBytesSent() - fillerBefore, 64 * kLimit);
        }
    }
}

// Pins down how the calls differ in reporting the same refusal: the final status and the start of
// the text for two of them, a single word for the batch.
TEST_F(DownloadLimitsTest, AnAnnouncedLengthPastTheLimitFailsBeforeTheBodyWithThePartsTexts) {
    ScopedBuildSetting limit("download_max_bytes", std::to_string(kLimit));
    server.SetFault("/big", AnnouncesThreeGiB());
    const Outcome webLoader = WebLoaderDownload(dir / "a");
    EXPECT_EQ(DownLoadFile::downStatus.load(), DownLoadFile::STATUS_ENDED);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // rest of the text is left open and is printed on failure.
    EXPECT_EQ(webLoader.error.rfind("--ContentLength=3221225472,fileLen=0", 0), 0u) << webLoader.error;
    Reset();
    server.SetFault("/big", AnnouncesThreeGiB());
    const Outcome simple = SimpleDownload(dir / "b");
    EXPECT_EQ(DownLoadFile::downStatus.load(), DownLoadFile::STATUS_FAILED);
    EXPECT_EQ(simple.error.rfind("--MessageLengthLimitExceeded--", 0), 0u) << simple.error;
    Reset();
    server.SetFault("/big", AnnouncesThreeGiB());
    const Outcome batch = BatchDownload(dir / "c");
    EXPECT_NE(batch.error.find("limit"), std::string::npos) << batch.error;
    // Besides the target itself, the batch downloader must not leave its "c.parts" behind.
    EXPECT_FALSE(fs::exists(dir / "c.parts"));
}

TEST_F(DownloadLimitsTest, EveryDownloadCallKeepsTheFreeSpaceReserve) {
    const std::int64_t reserve = std::int64_t{100} << 20;
    ScopedBuildSetting keep("disk_free_reserve_bytes", std::to_string(reserve));
    // Leaves 16 KiB above the reserve while the body is 64 KiB, so writing all of it would eat 48
    // KiB into the reserve. The size limit is not lowered in this test, so the disk is what stops
    // the download.
    ScopedFreeSpace disk(reserve + (16 << 10));
    std::map<std::string, std::string> errors;
    int n = 0;
    for (const auto& call : kCalls) {
        SCOPED_TRACE(call.name);
        Reset();
        const std::string file = dir / ("r" + std::to_string(n++));
        const Outcome outcome = (this->*call.call)(file);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_FALSE(fs::exists(file));
        // Collected by name because the exact wording is checked for only two of the calls, after
        // the loop.
        errors[call.name] = outcome.error;
    }
    EXPECT_EQ(errors["DownLoad"].rfind("--read--", 0), 0u) << errors["DownLoad"];
    EXPECT_EQ(errors["DownLoadEx"].rfind("--InsufficientStorage--", 0), 0u) << errors["DownLoadEx"];
}

// The counterpart of the refusals: 64 KiB under a 1 MiB limit must arrive unchanged, which shows
// that the limit does not simply fail everything.
TEST_F(DownloadLimitsTest, DownloadsWithinTheLimitsStillComplete) {
    ScopedBuildSetting limit("download_max_bytes", std::to_string(kLimit));
    int n = 0;
    for (const auto& call : kCalls) {
        SCOPED_TRACE(call.name);
        Reset();
        const std::string file = dir / ("ok" + std::to_string(n++));
        const Outcome outcome = (this->*call.call)(file);
        EXPECT_TRUE(outcome.succeeded) << outcome.error;
        // TempDir::Read takes a name relative to the folder, so the full path is cut back to its
        // last part.
        EXPECT_TRUE(dir.Read(fs::path(file).filename().string()) == Pattern(64 << 10));
    }
}

// ---- unpacking ------------------------------------------------------------

int Shell(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()); }

class UnpackLimitsTest : public ::testing::Test {
protected:
    void SetUp() override { DownLoadFile::Reset(); }
    void TearDown() override { DownLoadFile::Reset(); }

    // Unpacks `archive` into "out" and waits for the end; the error text.
    std::string Unpack(const std::string& archive) {
        // An unpacker stays current after its run, and StartDecompress would answer 1 instead of 0
        // while it does. Removing "out" next keeps files of an earlier case out of the count.
        DownLoadFile::StopDecompress();
        fs::remove_all(dir / "out");
        EXPECT_EQ(DownLoadFile::StartDecompress(archive, dir / "out", 0, 0, true), 0);
        // Ends on an error or when progress reaches the archive's length. The test for a length
        // above 0 matters because before the first report both numbers may be 0, and 0 == 0 would
        // look like a finished run.
        EXPECT_TRUE(citadel::testing::WaitForSeen([] {
            return !DownLoadFile::decompressError().empty() ||
                   (DownLoadFile::compressFileSize > 0 &&
                    DownLoadFile::decompressSize == DownLoadFile::compressFileSize);
        }));
        // Stopping first means no thread is still writing when the caller counts the files. The
        // error text outlives the stop.
        DownLoadFile::StopDecompress();
        return DownLoadFile::decompressError();
    }
    // Uses the error_code forms, so a missing "out" folder counts as 0 files instead of throwing.
    std::size_t FilesLeft() const {
        std::size_t files = 0;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir / "out", ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            files += it->is_regular_file() ? 1 : 0;
        return files;
    }

    TempDir dir;
};

TEST_F(UnpackLimitsTest, AZipBombAndOversizedArchivesStopAndLeaveNothingBehind) {
    // 64 MiB of zeros deflate to about 64 KiB: a thousandfold expansion.
    ASSERT_EQ(Shell("cd " + dir.str() + " && dd if=/dev/zero bs=1M count=64 | zip -q bomb.zip -"), 0);
    ASSERT_LT(fs::file_size(dir / "bomb.zip"), 1u << 20);
    // Incompressible files: 3 of 1 MiB each, in folders of their own.
    for (int i = 0; i < 3; ++i) dir.Write("src/d" + std::to_string(i) + "/f.bin", Pattern(1 << 20, static_cast<unsigned>(i)));
    ASSERT_EQ(Shell("cd " + dir / "src" + " && zip -qr ../plain.zip ."), 0);

    struct Case {
        const char* name;
        std::string archive;
        std::string maxBytes;
        std::string maxRatio;
        std::int64_t freeBytes;  // 0: the real disk
        const char* says;
    };
    // 100 MiB. It stays in force for the whole test, including the last unpack after the loop.
    const std::int64_t reserve = std::int64_t{100} << 20;
    // Each case trips one limit and keeps clear of the others. The bomb's 64 MiB is far below
    // 4294967296 bytes, so only the ratio stops it. The plain archive holds 3145728 bytes, over
    // the 2097152 allowed, at a ratio near 1. In the last case 1.5 MiB is free above the reserve:
    // one file would fit, all three would not.
    const Case cases[] = {
        {"zip bomb, expansion ratio", dir / "bomb.zip", "4294967296", "100", 0, "times its size"},
        {"total size", dir / "plain.zip", "2097152", "100", 0, "more than 2097152 bytes"},
        {"free-space reserve", dir / "plain.zip", "4294967296", "100", reserve + (1 << 20) + (1 << 19),
         "free disk space"},
    };
    ScopedBuildSetting keep("disk_free_reserve_bytes", std::to_string(reserve));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedBuildSetting maxBytes("unpack_max_bytes", c.maxBytes);
        ScopedBuildSetting maxRatio("unpack_max_ratio", c.maxRatio);
        std::optional<ScopedFreeSpace> disk;
        // The simulated disk exists only for the case that names a size. Like the two settings
        // above it, it is undone at the end of each round.
        if (c.freeBytes > 0) disk.emplace(c.freeBytes, dir / "out");
        const std::string error = Unpack(c.archive);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(FilesLeft(), 0u);
        // FilesLeft counts regular files only, so an empty folder left behind has to be looked for
        // separately.
        EXPECT_FALSE(fs::exists(dir / "out/d0"));
    }
    // Within the limits the same archive unpacks whole.
    EXPECT_EQ(Unpack(dir / "plain.zip"), "");
    EXPECT_EQ(FilesLeft(), 3u);
}

}  // namespace
}  // namespace GameFramework

/*
 * Runs the single-file downloader against a local HTTP server that can drop, stall, slow down or
 * refuse answers, and checks the bytes that end up on disk. A typical test puts content on the
 * server, sets a fault, starts a download and polls the shared status until the worker thread has
 * ended it, then compares MD5 sums, sizes and request headers. Status, sizes and error text are
 * static state of DownLoadFile, so the fixture resets them around each of its tests. Tests that
 * download several times call Stop in between, which returns the status to idle. Two tests use no
 * worker for the transfer: one steps a loader by hand, the other runs engine frames.
 */
#include "download/DownLoadFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "crypto/EncryptUtil.h"
#include "download/DownloadTestSupport.h"
#include "platform/engine/FrameDriver.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"

namespace GameFramework {
namespace {

using namespace std::chrono_literals;
using citadel::testing::HttpFault;
using citadel::testing::HttpTestServer;
using citadel::testing::Pattern;
using citadel::testing::TempDir;
using citadel::testing::WaitFor;
namespace fs = std::filesystem;

class DownLoadFileTest : public ::testing::Test {
protected:
    // Reset comes first so that the thread started next begins without anything left by an earlier
    // test in the same process.
    void SetUp() override {
        DownLoadFile::Reset();
        DownLoadFile::StartDownThreader();
    }
    // Runs before the server and the folder are destroyed, so the download is ended while both
    // still exist.
    void TearDown() override { DownLoadFile::Reset(); }

    // Runs one WebLoader download through the façade to its end.
    int Fetch(const std::string& path, const std::string& file = "f.bin") {
        EXPECT_TRUE(DownLoadFile::DownLoad(server.Url(path), dir / file, 0));
        // A WebLoader failure passes through 4 (the error) on its way to 3.
        EXPECT_TRUE(WaitFor([] {
            // One read per poll, so both comparisons see the same value even if the worker changes
            // the status in between.
            const int status = DownLoadFile::downStatus;
            return status == DownLoadFile::STATUS_FINISHED || status == DownLoadFile::STATUS_ENDED;
        }));
        return DownLoadFile::downStatus;
    }
    std::string Md5(const std::string& file) const { return Core::Utilities::EncryptUtil::GetfileMD5(dir / file); }
    static std::string Md5Of(const std::string& bytes) { return Core::Utilities::EncryptUtil::HashToMD5Hex(bytes); }
    // Collects the header from the matching requests in the order the server lists them, so back()
    // belongs to the latest attempt.
    std::vector<std::string> Header(const std::string& path, const std::string& name) const {
        std::vector<std::string> values;
        for (const auto& r : server.Requests()) {
            if (r.path == path) values.push_back(r.Header(name));
        }
        return values;
    }

    HttpTestServer server;
    TempDir dir;
};

TEST_F(DownLoadFileTest, AResumeAfterADroppedConnectionGivesAByteIdenticalFile) {
    const std::string content = Pattern(3 << 20);
    server.Put("/u.zip", content);
    // The file is 3 << 20 = 3145728 bytes and the connection closes after 1000000, so the first
    // attempt breaks off part way. With times = 1 the fault is spent by then and the second
    // attempt can finish.
    server.SetFault("/u.zip", HttpFault{.closeAfterBytes = 1000000, .times = 1});
    EXPECT_EQ(Fetch("/u.zip"), DownLoadFile::STATUS_ENDED);
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    EXPECT_EQ(DownLoadFile::downError().rfind("--", 0), 0u) << DownLoadFile::downError();
    const auto kept = fs::file_size(dir / "f.bin");
    EXPECT_GE(kept, 1u);
    EXPECT_LT(kept, content.size());
    DownLoadFile::Stop();
    EXPECT_EQ(Fetch("/u.zip"), DownLoadFile::STATUS_FINISHED) << DownLoadFile::downError();
    EXPECT_EQ(Md5("f.bin"), Md5Of(content));
    // The resume asks for everything from the first missing byte: with 1000000 bytes kept, the
    // header would read "bytes=1000000-".
    EXPECT_EQ(Header("/u.zip", "range").back(), "bytes=" + std::to_string(kept) + "-");
    // If-Range makes the server send the remainder just when its file still has this ETag, and the
    // whole file otherwise. That protects a resume from joining two versions.
    EXPECT_EQ(Header("/u.zip", "if-range").back(), server.ETag("/u.zip"));
    // Both counters include the bytes kept from the first attempt, so they reach the full 3145728
    // and not merely the size of the resumed part.
    EXPECT_EQ(DownLoadFile::curDownSize.load(), static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(DownLoadFile::totalSize.load(), static_cast<std::int64_t>(content.size()));
}

TEST_F(DownLoadFileTest, A416CountsAsCompleteOnlyWhenTheLocalFileHasTheServersLength) {
    const std::string content = Pattern(100000);
    server.Put("/c", content);
    struct Case {
        const char* name;
        std::string local;
        int status;
    };
    // The range starts at the local length, at or past the end of the server's 100000 bytes, so
    // the server answers 416. A local length of 100000 equals the server's and counts as finished;
    // 100011, with eleven extra bytes, is a failure. Neither case may alter the local file.
    const Case cases[] = {
        {"complete file", content, DownLoadFile::STATUS_FINISHED},
        {"longer than the server's file", content + "extra bytes", DownLoadFile::STATUS_ENDED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownLoadFile::Stop();
        dir.Write("c.bin", c.local);
        EXPECT_EQ(Fetch("/c", "c.bin"), c.status) << DownLoadFile::downError();
        EXPECT_EQ(dir.Read("c.bin"), c.local);
    }
}

TEST_F(DownLoadFileTest, ErrorStatusesFailWithTheirTextAfterTheErrorDelay) {
    for (const int status : {404, 500, 403}) {
        SCOPED_TRACE(status);
        DownLoadFile::Stop();
        const std::string path = "/s" + std::to_string(status);
        server.Put(path, "body");
        server.SetFault(path, HttpFault{.status = status});
        EXPECT_EQ(Fetch(path, path.substr(1)), DownLoadFile::STATUS_ENDED);
        EXPECT_EQ(DownLoadFile::downError().rfind("--ProtocolError--", 0), 0u) << DownLoadFile::downError();
        EXPECT_NE(DownLoadFile::downError().find("HTTP " + std::to_string(status)), std::string::npos);
        // An error status is final: the loader does not ask a second time by itself.
        EXPECT_EQ(server.RequestCount(path), 1u);
    }
}

TEST_F(DownLoadFileTest, AFailureIsReportedOnTheStepAfterTheErrorDelay) {
    server.Put("/gone", "x");
    server.SetFault("/gone", HttpFault{.status = 404});
    WebLoader loader;
    std::vector<std::string> errors;
    std::vector<bool> completions;
    loader.OnUpdateError = [&](std::string e) { errors.push_back(e); };
    // No worker is involved here; the loader advances when the test calls Step, which makes the
    // delay countable. Steps one to three must stay silent and the fourth reports.
    loader.LoadAssets(server.Url("/gone"), dir / "gone.bin", [&](bool ok) { completions.push_back(ok); }, 4, 3,
                      true);
    for (int step = 1; step <= 3; ++step) {
        loader.Step();
        EXPECT_TRUE(errors.empty()) << "reported early at step " << step;
    }
    loader.Step();
    ASSERT_EQ(errors.size(), 1u);
    // The failure arrives through both callbacks, once each, and the loader no longer counts as
    // loading afterwards.
    ASSERT_EQ(completions, std::vector<bool>{false});
    EXPECT_FALSE(loader.loading());
}

TEST_F(DownLoadFileTest, AWholeAnswerToARangeRestartsTheFileFromZero) {
    const std::string content = Pattern(500000);
    server.Put("/r", content);
    server.SetFault("/r", HttpFault{.ignoreRange = true});
    // The local file already has 123456 bytes, but the server ignores the range and sends all
    // 500000. Appending them would give 623456 bytes, so the loader has to start the file over.
    dir.Write("f.bin", content.substr(0, 123456));
    EXPECT_EQ(Fetch("/r"), DownLoadFile::STATUS_FINISHED) << DownLoadFile::downError();
    EXPECT_EQ(Md5("f.bin"), Md5Of(content));
    EXPECT_EQ(DownLoadFile::totalSize.load(), 500000);
}

TEST_F(DownLoadFileTest, AFileChangedBetweenAttemptsNeverYieldsAMixedFile) {
    const std::string oldContent = Pattern(800000, 1);
    const std::string newContent = Pattern(900000, 2);
    server.Put("/m", oldContent);
    server.SetFault("/m", HttpFault{.closeAfterBytes = 300000, .times = 1});
    EXPECT_EQ(Fetch("/m"), DownLoadFile::STATUS_ENDED);
    DownLoadFile::Stop();
    // The content changes while part of the old file lies on disk. Continuing by offset alone
    // would put new bytes behind old ones; the final MD5 must match the new content from its first
    // byte.
    server.Put("/m", newContent);
    EXPECT_EQ(Fetch("/m"), DownLoadFile::STATUS_FINISHED) << DownLoadFile::downError();
    EXPECT_EQ(Md5("f.bin"), Md5Of(newContent));
}

TEST_F(DownLoadFileTest, ASecondDownloadWhileOneIsCurrentIsRefused) {
    server.Put("/a", Pattern(1000));
    ASSERT_TRUE(DownLoadFile::DownLoad(server.Url("/a"), dir / "a", 0));
    EXPECT_FALSE(DownLoadFile::DownLoad(server.Url("/a"), dir / "other", 0));
    // The refused call must leave the running download's target untouched.
    EXPECT_EQ(DownLoadFile::CurSavePath(), dir / "a");
}

TEST_F(DownLoadFileTest, StopEndsTheTransferAndANewDownloadOfThePathStartsCleanly) {
    const std::string content = Pattern(2 << 20);
    server.Put("/slow", content);
    // 2 << 20 bytes in chunks of 16384 are 128 chunks, at 5 ms apart roughly 640 ms, which leaves
    // time to stop in mid-transfer.
    server.SetFault("/slow", HttpFault{.slowChunkBytes = 16384, .slowInterval = 5ms});
    ASSERT_TRUE(DownLoadFile::DownLoad(server.Url("/slow"), dir / "f.bin", 0));
    ASSERT_TRUE(WaitFor([] { return DownLoadFile::curDownSize > 50000; }));
    DownLoadFile::Stop();
    EXPECT_EQ(DownLoadFile::downStatus.load(), DownLoadFile::STATUS_IDLE);
    const auto stopped = fs::file_size(dir / "f.bin");
    // A write still under way after Stop returned would show up as a changed size within this
    // pause.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(fs::file_size(dir / "f.bin"), stopped);
    server.ClearFaults();
    EXPECT_EQ(Fetch("/slow"), DownLoadFile::STATUS_FINISHED) << DownLoadFile::downError();
    EXPECT_EQ(Md5("f.bin"), Md5Of(content));
}

// EXPECT_EXIT runs its block in a child process, and exit code 7 shows that the child left through
// std::exit. A plain TEST is used so that no fixture starts the download thread beforehand; the
// block starts both threads itself. The server stalls for 20 s after the first bytes, so the exit
// happens with a transfer pending.
TEST(DownLoadFileExit, AProcessWithRunningThreadsAndADownloadExitsPromptly) {
    HttpTestServer server;
    TempDir dir;
    server.Put("/slow", Pattern(1 << 20));
    server.SetFault("/slow", HttpFault{.stallAfterFirstBytes = 20s});
    EXPECT_EXIT(
        {
            DownLoadFile::StartDownThreader();
            DownLoadFile::StartDecompressThreader();
            DownLoadFile::DownLoad(server.Url("/slow"), dir / "slow.bin", 0);
            WaitFor([] { return DownLoadFile::curDownSize > 0; }, 5s);
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(DownLoadFileTest, StopDoesNotWaitForAServerThatNeverAnswers) {
    server.Put("/mute", Pattern(1000));
    // A Stop that waited for the answer would take the loader's whole
    // answer time-out (the server stalls for longer); half of it is a wide
    // margin for a loaded machine.
    const std::chrono::milliseconds answerTimeOut{WebLoader().timeout.load()};
    server.SetFault("/mute", HttpFault{.stallBeforeHeaders = 2 * answerTimeOut});
    ASSERT_TRUE(DownLoadFile::DownLoad(server.Url("/mute"), dir / "mute.bin", 0));
    // Waits until the server has the request, so that Stop meets a transfer waiting for its answer
    // and not one that has yet to begin.
    ASSERT_TRUE(WaitFor([&] { return server.RequestCount("/mute") > 0; }));
    const auto began = std::chrono::steady_clock::now();
    DownLoadFile::Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - began, answerTimeOut / 2);
    EXPECT_EQ(DownLoadFile::downStatus.load(), DownLoadFile::STATUS_IDLE);
}

TEST_F(DownLoadFileTest, TheSimpleLoaderAppendsToAPartialFileAndReportsFailuresWithStatusFour) {
    const std::string content = Pattern(700000);
    server.Put("/x", content);
    dir.Write("x.bin", content.substr(0, 200000));
    ASSERT_TRUE(DownLoadFile::DownLoadEx(server.Url("/x"), dir / "x.bin", 0));
    // This loader leaves a failure at status 4 instead of moving on to 3, so the wait accepts any
    // status from finished upwards and the check below tells which it was.
    ASSERT_TRUE(WaitFor([] { return DownLoadFile::downStatus >= DownLoadFile::STATUS_FINISHED; }));
    EXPECT_EQ(DownLoadFile::downStatus.load(), DownLoadFile::STATUS_FINISHED) << DownLoadFile::downError();
    EXPECT_EQ(Md5("x.bin"), Md5Of(content));
    EXPECT_EQ(Header("/x", "range").back(), "bytes=200000-");

    DownLoadFile::Stop();
    server.SetFault("/x", HttpFault{.status = 404});
    ASSERT_TRUE(DownLoadFile::DownLoadEx(server.Url("/x"), dir / "y.bin", 0));
    ASSERT_TRUE(WaitFor([] { return DownLoadFile::downStatus >= DownLoadFile::STATUS_FINISHED; }));
    EXPECT_EQ(DownLoadFile::downStatus.load(), DownLoadFile::STATUS_FAILED);
    EXPECT_NE(DownLoadFile::downError().find("HTTP 404"), std::string::npos);
}

TEST_F(DownLoadFileTest, AnEngineRequestWithoutNewBytesForTheTimeOutEndsWithTimeout) {
    citadel::engine::FrameDriver driver;
    server.Put("/stall", Pattern(10000));
    server.SetFault("/stall", HttpFault{.stallBeforeHeaders = 20s});
    std::vector<std::pair<bool, std::string>> results;
    ASSERT_TRUE(DownLoadFile::EngineRequestDownload(
        server.Url("/stall"), dir / "e.bin", [&](bool ok, std::string e) { results.emplace_back(ok, e); }, true));
    EXPECT_FALSE(DownLoadFile::EngineRequestDownload(server.Url("/stall"), dir / "e2.bin", nullptr, true));
    // Time for the time-out comes from the frames: 32 frames of 0.25 s are 8 s without a report,
    // and two more, up to 8.5 s, bring it. The test therefore doesn't sit through the server's 20
    // s stall.
    driver.RunDeterministic(32, 0.25f);
    EXPECT_TRUE(results.empty());
    driver.RunDeterministic(2, 0.25f);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], std::make_pair(false, std::string("timeout")));
    EXPECT_FALSE(fs::exists(dir / "e.bin"));

    server.ClearFaults();
    ASSERT_TRUE(DownLoadFile::EngineRequestDownload(
        server.Url("/stall"), dir / "e.bin", [&](bool ok, std::string e) { results.emplace_back(ok, e); }, true));
    // Now real bytes have to arrive, so each frame also sleeps 1 ms. The frame time stays at 0.001
    // s: even all 5000 frames add up to 5 s, below the 8 s that passed above without a time-out.
    for (int i = 0; i < 5000 && results.size() < 2; ++i) {
        driver.RunFrame(0.001f);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], std::make_pair(true, std::string()));
    EXPECT_EQ(fs::file_size(dir / "e.bin"), 10000u);
}

}  // namespace
}  // namespace GameFramework

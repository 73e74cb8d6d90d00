/*
 * Checks whole downloads by SegmentedDownload against a local HttpTestServer: splitting, pausing,
 * cancelling, retrying and resuming. An Outcome collects the events of one download under a mutex,
 * and the test thread waits on it before it looks at the result. The file's content shows that the
 * parts fit together, while the server's request log shows which bytes were asked for again.
 * Progress passes from one attempt to the next through the file at PartsPath, also when the first
 * attempt ran in a child process that was killed.
 */
#include "platform/http/SegmentedDownload.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "support/HttpTestServer.h"
#include "support/TempDir.h"
#include "support/TestBytes.h"

// POSIX leaves this declaration to the program; it is handed to posix_spawn so the child gets the
// same environment.
extern char** environ;

namespace citadel::http {
namespace {

using namespace std::chrono_literals;
using testing::HttpFault;
using testing::HttpTestServer;
using testing::TempDir;
using testing::Pattern;

// Collects a download's events so the test thread can wait for its end.
struct Outcome {
    // Guards the fields below, which the handlers change while the test thread waits.
    std::mutex mutex;
    std::condition_variable changed;
    // A count and not a flag, so that a download reporting its end twice is noticed.
    int completions = 0;
    // Empty after a completion means success.
    std::optional<std::string> error;
    std::vector<DownloadProgress> progress;

    // Has to be called before Start, or early events could be missed. The handlers keep a pointer
    // to this object, so it must outlive the download's events; tests declare it before the
    // download handle.
    void Attach(SegmentedDownload& download) {
        download.AddCompletedHandler([this](const std::optional<std::string>& e) {
            std::lock_guard lock(mutex);
            ++completions;
            error = e;
            changed.notify_all();
        });
        download.AddProgressHandler([this](const DownloadProgress& p) {
            std::lock_guard lock(mutex);
            progress.push_back(p);
            changed.notify_all();
        });
    }
    bool WaitEnd(std::chrono::milliseconds timeout = 30s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return completions > 0; });
    }
    // Also returns true when the download ends, so one that fails early does not use up the whole
    // timeout. A true result therefore does not prove that the bytes arrived.
    bool WaitBytes(std::int64_t bytes, std::chrono::milliseconds timeout = 30s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] {
            return completions > 0 || (!progress.empty() && progress.back().received >= bytes);
        });
    }
};

class SegmentedDownloadTest : public ::testing::Test {
protected:
    std::shared_ptr<SegmentedDownload> Start(const DownloadSettings& settings, const std::string& path,
                                             Outcome& outcome, const std::string& file = "out.bin") {
        auto download = SegmentedDownload::Create(settings);
        outcome.Attach(*download);
        download->Start(server.Url(path), dir / file);
        return download;
    }
    static DownloadSettings Parallel(int chunks) {
        DownloadSettings settings;
        settings.ChunkCount = chunks;
        settings.ParallelDownload = true;
        settings.Timeout = 10;
        return settings;
    }
    // Keeps GET requests only, in the order the server logged them; a request without a range adds
    // an empty string.
    std::vector<std::string> RangesOf(const std::string& path) const {
        std::vector<std::string> ranges;
        for (const auto& r : server.Requests()) {
            if (r.path == path && r.method == "GET") ranges.push_back(r.Header("range"));
        }
        return ranges;
    }

    HttpTestServer server;
    TempDir dir;
};

TEST_F(SegmentedDownloadTest, AFileSplitIntoPartsIsFetchedOverSeveralConnectionsAndWrittenInPlace) {
    // Not divisible by four: 1000003 leaves a remainder of 3, so the parts cannot all be equal and
    // a lost tail would show in the content.
    const std::string content = Pattern(1000003);
    server.Put("/big", content);
    Outcome outcome;
    auto download = Start(Parallel(4), "/big", outcome);
    ASSERT_TRUE(outcome.WaitEnd());
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_FALSE(outcome.error) << *outcome.error;
    EXPECT_TRUE(dir.Read("out.bin") == content);
    const auto ranges = RangesOf("/big");
    // Exactly one GET for each part, so learning the file's size may not cost an extra GET.
    ASSERT_EQ(ranges.size(), 4u);
    EXPECT_TRUE(std::any_of(ranges.begin(), ranges.end(),
                            [](const std::string& r) { return r.rfind("bytes=0-", 0) == 0; }));
    // The saved progress has no use once the file is complete, and must be gone by the time the
    // end is reported.
    EXPECT_FALSE(std::filesystem::exists(SegmentedDownload::PartsPath(dir / "out.bin")));
    ASSERT_FALSE(outcome.progress.empty());
    EXPECT_EQ(outcome.progress.back().received, 1000003);
    EXPECT_EQ(outcome.progress.back().total, 1000003);
}

TEST_F(SegmentedDownloadTest, APausedDownloadStopsItsTransfersAndResumesFromTheBytesWritten) {
    const std::string content = Pattern(600000);
    server.Put("/slow", content);
    // At 8192 bytes every 5ms, a part of 200000 bytes needs 25 pieces, about 125ms, so the pause
    // falls in the middle of the transfers.
    server.SetFault("/slow", HttpFault{.slowChunkBytes = 8192, .slowInterval = 5ms});
    Outcome outcome;
    auto download = Start(Parallel(3), "/slow", outcome);
    ASSERT_TRUE(outcome.WaitBytes(100000));
    download->Pause();
    // Lets requests already on their way reach the log before the count is taken; during the
    // second sleep the count must not change.
    std::this_thread::sleep_for(200ms);
    const auto requestsWhilePaused = server.Requests().size();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(server.Requests().size(), requestsWhilePaused);
    EXPECT_FALSE(download->IsDone());
    server.ClearFaults();
    download->Resume();
    ASSERT_TRUE(outcome.WaitEnd());
    EXPECT_FALSE(outcome.error) << *outcome.error;
    EXPECT_TRUE(dir.Read("out.bin") == content);
    for (const auto& r : server.Requests()) {
        // Leaves out requests without a range and those from byte 0. Those that start further in
        // must carry the validator, so that a changed file is not joined to bytes of the old one.
        if (r.Header("range").empty() || r.Header("range").rfind("bytes=0-", 0) == 0) continue;
        EXPECT_EQ(r.Header("if-range"), server.ETag("/slow"));
    }
}

TEST_F(SegmentedDownloadTest, ACancelledDownloadEndsOnceAndALaterOneFetchesOnlyTheMissingBytes) {
    const std::string content = Pattern(400000);
    server.Put("/c", content);
    server.SetFault("/c", HttpFault{.slowChunkBytes = 8192, .slowInterval = 5ms});
    Outcome first;
    auto download = Start(Parallel(2), "/c", first);
    ASSERT_TRUE(first.WaitBytes(50000));
    download->Cancel();
    ASSERT_TRUE(first.WaitEnd());
    EXPECT_EQ(first.error, std::string(SegmentedDownload::kCancelledText));
    // Cancelling keeps the saved progress, which the second download below starts from.
    EXPECT_TRUE(std::filesystem::exists(SegmentedDownload::PartsPath(dir / "out.bin")));
    server.ClearFaults();
    // The log also holds the first attempt's requests; only entries from this index on belong to
    // the second.
    const auto before = server.Requests().size();
    Outcome second;
    auto again = Start(Parallel(2), "/c", second);
    ASSERT_TRUE(second.WaitEnd());
    EXPECT_FALSE(second.error) << *second.error;
    EXPECT_TRUE(dir.Read("out.bin") == content);
    const auto all = server.Requests();
    for (std::size_t i = before; i < all.size(); ++i) {
        // Two parts split 400000 bytes at 200000. Asking for the whole first half again would mean
        // that its saved prefix was thrown away.
        EXPECT_NE(all[i].Header("range"), "bytes=0-199999") << "a finished prefix was fetched again";
        EXPECT_FALSE(all[i].Header("range").empty());
    }
    // Checked after the second download has ended, so a late second completion of the first would
    // be seen.
    EXPECT_EQ(first.completions, 1);
}

TEST_F(SegmentedDownloadTest, AFileChangedOnTheServerBetweenAttemptsRestartsAndIsNeverMixed) {
    const std::string oldContent = Pattern(300000, 1);
    const std::string newContent = Pattern(350000, 2);
    server.Put("/m", oldContent);
    server.SetFault("/m", HttpFault{.slowChunkBytes = 8192, .slowInterval = 5ms});
    Outcome first;
    auto download = Start(Parallel(3), "/m", first);
    ASSERT_TRUE(first.WaitBytes(60000));
    download->Cancel();
    ASSERT_TRUE(first.WaitEnd());
    server.ClearFaults();
    // Replaced only after the first download has ended, so the saved parts belong wholly to the
    // old revision. The second attempt must drop them: keeping any would mix both contents, and
    // the new file is also 50000 bytes longer.
    server.Put("/m", newContent);
    Outcome second;
    auto again = Start(Parallel(3), "/m", second);
    ASSERT_TRUE(second.WaitEnd());
    EXPECT_FALSE(second.error) << *second.error;
    EXPECT_TRUE(dir.Read("out.bin") == newContent);
}

TEST_F(SegmentedDownloadTest, ClientErrorsArePermanentWhileTransientOnesAreRetried) {
    struct Case {
        const char* name;
        int status;
        int times;
        bool succeeds;
        // Failed tries plus the final good one: two 503 answers and then a success make 3. A
        // permanent error stops after the first request.
        std::size_t requests;
    };
    const Case cases[] = {
        {"404 is permanent", 404, -1, false, 1},
        {"403 is permanent", 403, -1, false, 1},
        {"503 is retried", 503, 2, true, 3},
        {"429 is retried", 429, 1, true, 2},
        {"408 is retried", 408, 1, true, 2},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A path for each case keeps request counts and faults apart; without its slash it also
        // names the output file.
        const std::string path = "/e" + std::to_string(index++);
        server.Put(path, Pattern(5000));
        server.SetFault(path, HttpFault{.status = c.status, .times = c.times});
        // Parallel download is not switched on, so the request count reflects tries and not parts.
        DownloadSettings settings;
        settings.Timeout = 5;
        Outcome outcome;
        auto download = Start(settings, path, outcome, path.substr(1));
        ASSERT_TRUE(outcome.WaitEnd());
        EXPECT_EQ(!outcome.error, c.succeeds) << outcome.error.value_or("");
        if (!c.succeeds) {
            EXPECT_NE(outcome.error->find(std::to_string(c.status)), std::string::npos);
        }
        EXPECT_EQ(server.RequestCount(path), c.requests);
    }
}

TEST_F(SegmentedDownloadTest, ASecondDownloadOfAPathBeingWrittenFailsAtOnce) {
    server.Put("/w", Pattern(300000));
    server.SetFault("/w", HttpFault{.slowChunkBytes = 4096, .slowInterval = 5ms});
    Outcome first;
    auto download = Start(DownloadSettings(), "/w", first);
    // Makes sure the first download already owns the file before the second asks for it.
    ASSERT_TRUE(first.WaitBytes(1));
    Outcome second;
    auto clash = Start(DownloadSettings(), "/w", second);
    ASSERT_TRUE(second.WaitEnd());
    ASSERT_TRUE(second.error);
    EXPECT_NE(second.error->find("another download"), std::string::npos);
    download->Cancel();
    ASSERT_TRUE(first.WaitEnd());
}

TEST_F(SegmentedDownloadTest, ADownloaderKilledMidWayIsResumedFromItsSavedParts) {
    const std::string content = Pattern(800000);
    server.Put("/k", content);
    // Slows each 200000-byte part to about 49 pieces of 4096, roughly 245ms, so the child can be
    // caught between its first saved progress and its end.
    server.SetFault("/k", HttpFault{.slowChunkBytes = 4096, .slowInterval = 5ms});
    const std::string target = dir / "killed.bin";
    const std::string url = server.Url("/k");
    std::string child = CITADEL_DOWNLOAD_CHILD;
    // The child expects url, target and chunk count in this order, and the list must end with a
    // null pointer. The casts are needed because posix_spawn takes pointers to non-const char.
    std::vector<char*> args = {child.data(), const_cast<char*>(url.c_str()),
                               const_cast<char*>(target.c_str()), const_cast<char*>("4"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, child.c_str(), nullptr, nullptr, args.data(), environ), 0);
    // Wait until the saved parts record real progress, then kill without warning.
    const std::string parts = SegmentedDownload::PartsPath(target);
    bool progressed = false;
    // At most 400 rounds of 25ms, so about ten seconds.
    for (int i = 0; i < 400 && !progressed; ++i) {
        std::this_thread::sleep_for(25ms);
        // Opened anew in each round because the child creates and updates it meanwhile. If it does
        // not exist yet, no line is read and the sum stays 0.
        std::ifstream in(parts);
        std::string line;
        std::int64_t saved = 0;
        while (std::getline(in, line)) {
            std::int64_t first = 0, last = 0, done = 0;
            // A part's line holds its first offset, last offset and bytes done; lines of another
            // form are skipped.
            if (std::sscanf(line.c_str(), "seg %ld %ld %ld", &first, &last, &done) == 3) saved += done;
        }
        progressed = saved > 100000;
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Asserted only after the child was killed and reaped, so a failure here leaves no process
    // behind.
    ASSERT_TRUE(progressed);
    server.ClearFaults();
    const auto before = server.Requests().size();
    Outcome outcome;
    auto download = SegmentedDownload::Create(Parallel(4));
    outcome.Attach(*download);
    download->Start(url, target);
    ASSERT_TRUE(outcome.WaitEnd());
    EXPECT_FALSE(outcome.error) << *outcome.error;
    EXPECT_TRUE(dir.Read("killed.bin") == content);
    const auto all = server.Requests();
    std::size_t resumedParts = 0;
    for (std::size_t i = before; i < all.size(); ++i) {
        if (all[i].method != "GET") continue;
        const std::string range = all[i].Header("range");
        ASSERT_FALSE(range.empty());
        // Skips the six characters of "bytes=" to read the start offset.
        const long from = std::atol(range.c_str() + 6);
        // Four parts of 800000 bytes start at 0, 200000, 400000 and 600000. A start such as 230000
        // is no multiple of 200000, so that part went on from saved progress.
        if (from % 200000 != 0) ++resumedParts;
        EXPECT_EQ(all[i].Header("if-range"), server.ETag("/k"));
    }
    EXPECT_GE(resumedParts, 1u);
}

}  // namespace
}  // namespace citadel::http

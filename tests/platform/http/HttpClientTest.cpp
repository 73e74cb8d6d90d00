/*
 * Drives an HttpClient against an HttpTestServer in the same process and checks how transfers end:
 * status, error kind, byte counters and the bytes left in memory, in a file or in a stream.
 * Content and faults go onto the server before the request that should meet them is started. Get
 * starts a request and waits for its end, while tests that must act on a running transfer call
 * client.Start themselves. Stall tests replace the process clock with a manual one, so time for
 * the timeout passes only when the test advances it.
 */
#include "platform/http/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/engine/Clock.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"
#include "support/TestBytes.h"

namespace citadel::http {
namespace {

using namespace std::chrono_literals;
using testing::HttpFault;
using testing::HttpTestServer;
using testing::TempDir;
using testing::Pattern;

// GoogleTest builds a new fixture for each test, so faults, files and a changed connection limit
// do not carry over to the next one.
class HttpClientTest : public ::testing::Test {
protected:
    // Overwrites options.url, so callers need not set it. The check is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value; after a failed wait the caller gets a
    // request that is still running.
    HttpRequest Get(const std::string& path, RequestOptions options = {}) {
        options.url = server.Url(path);
        auto request = client.Start(options);
        EXPECT_TRUE(request.Wait(20s)) << "transfer did not end";
        return request;
    }
    // Leaves the url empty, so a test that passes the result straight to client.Start has to set
    // it first.
    RequestOptions ToFile(const std::string& name, FileMode mode = FileMode::Truncate) {
        RequestOptions options;
        options.sink = BodySink::File;
        options.filePath = dir / name;
        options.fileMode = mode;
        return options;
    }

    // Members are destroyed in reverse order: the client goes first and aborts what still runs,
    // then the folder it writes to, then the server it reads from.
    HttpTestServer server;
    TempDir dir;
    HttpClient client;
};

TEST_F(HttpClientTest, AMemoryGetReturnsTheBodyStatusAndHeaders) {
    const std::string content = Pattern(300000);
    server.Put("/a.bin", content);
    auto request = Get("/a.bin");
    ASSERT_TRUE(request.Succeeded()) << request.Error();
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(request.Body(), content);
    EXPECT_EQ(request.ContentLength(), 300000);
    EXPECT_EQ(request.DownloadedBytes(), 300000);
    EXPECT_EQ(request.Header("ETag"), server.ETag("/a.bin"));
    EXPECT_DOUBLE_EQ(request.Progress(), 1.0);
    // Checked right after the wait, so a finished transfer must already have left the active count
    // when Wait returns.
    EXPECT_EQ(client.ActiveCount(), 0u);
}

TEST_F(HttpClientTest, AFileGetWritesTheWholeBodyAndMakesMissingFolders) {
    const std::string content = Pattern(1 << 20);
    server.Put("/big.bin", content);
    // The first target already exists and its text must be replaced; the second, further down,
    // lies in folders that do not exist until the client creates them.
    dir.Write("sub/deeper/big.bin", "old content that is longer than nothing");
    auto request = Get("/big.bin", ToFile("sub/deeper/big.bin"));
    ASSERT_TRUE(request.Succeeded()) << request.Error();
    EXPECT_EQ(dir.Read("sub/deeper/big.bin"), content);
    auto fresh = Get("/big.bin", ToFile("new/dir/copy.bin"));
    ASSERT_TRUE(fresh.Succeeded()) << fresh.Error();
    EXPECT_EQ(dir.Read("new/dir/copy.bin"), content);
}

TEST_F(HttpClientTest, AnAppendedRangeCompletesAPartialFile) {
    const std::string content = Pattern(200000);
    server.Put("/f", content);
    // The file holds bytes 0 to 69999 of 200000. The open-ended range from 70000 brings the other
    // 130000, and appending them gives the full content only if the server answers 206.
    dir.Write("f", content.substr(0, 70000));
    auto options = ToFile("f", FileMode::Append);
    options.rangeFrom = 70000;
    // Ties the range to the revision the partial file came from; another revision would be
    // answered with the whole body instead of a tail that does not fit.
    options.ifRange = server.ETag("/f");
    auto request = Get("/f", options);
    ASSERT_TRUE(request.Succeeded()) << request.Error();
    EXPECT_EQ(request.Status(), 206);
    EXPECT_FALSE(request.RestartedFromZero());
    EXPECT_EQ(server.Requests().back().Header("range"), "bytes=70000-");
    EXPECT_EQ(server.Requests().back().Header("if-range"), server.ETag("/f"));
    EXPECT_EQ(dir.Read("f"), content);
}

// A 200 carries the body from byte 0. Appended to the 20000 bytes on disk, the 50000-byte content
// would give a 70000-byte mixture, so the client has to empty the file first and report the
// restart.
TEST_F(HttpClientTest, AWholeBodyAnsweredToAnAppendedRangeRestartsTheFile) {
    const std::string content = Pattern(50000);
    const std::string changed = Pattern(60000, 99);
    struct Case {
        const char* name;
        bool ignoreRange;
        bool staleValidator;
        std::string expected;
    };
    const Case cases[] = {
        {"server ignores ranges", true, false, content},
        {"file changed on the server", false, true, changed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Put("/r", content);
        // Taken between the two puts, so in the second case the tag names the earlier revision and
        // the server must not honour the range.
        const std::string firstTag = server.ETag("/r");
        if (c.staleValidator) server.Put("/r", changed);
        // Removes the ignoreRange fault of the first case; otherwise the second would get a 200
        // for the wrong reason.
        server.ClearFaults();
        if (c.ignoreRange) server.SetFault("/r", HttpFault{.ignoreRange = true});
        dir.Write("r", content.substr(0, 20000));
        auto options = ToFile("r", FileMode::Append);
        options.rangeFrom = 20000;
        options.ifRange = firstTag;
        auto request = Get("/r", options);
        ASSERT_TRUE(request.Succeeded()) << request.Error();
        EXPECT_EQ(request.Status(), 200);
        EXPECT_TRUE(request.RestartedFromZero());
        EXPECT_EQ(dir.Read("r"), c.expected);
    }
}

TEST_F(HttpClientTest, SegmentsWrittenAtTheirOffsetsAssembleTheFile) {
    const std::string content = Pattern(400000);
    server.Put("/seg", content);
    std::vector<HttpRequest> parts;
    const std::int64_t step = 100000;
    // Range ends are inclusive, hence the minus one: the four parts are 0-99999, 100000-199999,
    // 200000-299999 and 300000-399999. They run at the same time on one file, which AtOffset has
    // to allow.
    for (std::int64_t first = 0; first < 400000; first += step) {
        auto options = ToFile("seg", FileMode::AtOffset);
        options.url = server.Url("/seg");
        options.rangeFrom = first;
        options.rangeTo = first + step - 1;
        options.fileOffset = first;
        parts.push_back(client.Start(options));
    }
    for (auto& part : parts) {
        ASSERT_TRUE(part.Wait(20s));
        EXPECT_TRUE(part.Succeeded()) << part.Error();
        EXPECT_EQ(part.Status(), 206);
    }
    EXPECT_EQ(dir.Read("seg"), content);
}

// A whole body written from offset 500 would put byte 0 where byte 500 belongs. Unlike an append,
// a segment cannot restart the file, since other segments may own the rest of it, so the request
// fails.
TEST_F(HttpClientTest, ASegmentAnsweredWithoutItsRangeFails) {
    server.Put("/seg", Pattern(1000));
    server.SetFault("/seg", HttpFault{.ignoreRange = true});
    auto options = ToFile("seg", FileMode::AtOffset);
    options.rangeFrom = 500;
    options.fileOffset = 500;
    auto request = Get("/seg", options);
    EXPECT_FALSE(request.Succeeded());
    EXPECT_EQ(request.Kind(), ErrorKind::RangeIgnored);
}

TEST_F(HttpClientTest, ErrorStatusesFailWithoutTouchingTheFile) {
    server.Put("/ok", Pattern(100));
    struct Case {
        const char* path;
        // Zero means no fault, so the status comes from the server's normal handling.
        int fault;
        std::optional<std::int64_t> rangeFrom;
        int status;
    };
    // The last case needs no fault: a 100-byte file has offsets 0 to 99, so a range from 100
    // cannot be met and gives 416.
    const Case cases[] = {
        {"/missing", 0, std::nullopt, 404},
        {"/ok", 500, std::nullopt, 500},
        {"/ok", 403, std::nullopt, 403},
        {"/ok", 0, 100, 416},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.ClearFaults();
        if (c.fault) server.SetFault(c.path, HttpFault{.status = c.fault});
        // Append mode would add an error page to this text if the client wrote bodies of failed
        // answers, so the file must read the same afterwards.
        dir.Write("keep", "precious");
        auto options = ToFile("keep", FileMode::Append);
        options.rangeFrom = c.rangeFrom;
        auto request = Get(c.path, options);
        EXPECT_FALSE(request.Succeeded());
        EXPECT_EQ(request.Kind(), ErrorKind::HttpStatus);
        EXPECT_EQ(request.Status(), c.status);
        EXPECT_EQ(request.Error(), "HTTP " + std::to_string(c.status));
        EXPECT_EQ(dir.Read("keep"), "precious");
    }
}

// The bytes that arrived stay on disk, so a later append from offset 30000 can complete the file.
TEST_F(HttpClientTest, AConnectionClosedMidBodyFailsAndKeepsTheBytesWritten) {
    const std::string content = Pattern(100000);
    server.Put("/cut", content);
    server.SetFault("/cut", HttpFault{.closeAfterBytes = 30000});
    auto request = Get("/cut", ToFile("cut"));
    EXPECT_FALSE(request.Succeeded());
    EXPECT_EQ(request.Kind(), ErrorKind::Receive);
    EXPECT_EQ(dir.Read("cut"), content.substr(0, 30000));
}

TEST_F(HttpClientTest, AStalledTransferTimesOutOnTheProcessClock) {
    engine::ManualClock clock;
    // Declared after the clock, so it is destroyed before the clock it refers to.
    engine::ScopedClock scoped(clock);
    server.Put("/stall", Pattern(5000));
    struct Case {
        const char* name;
        HttpFault fault;
    };
    const Case cases[] = {
        {"before the first byte", HttpFault{.stallBeforeHeaders = 60s}},
        {"after the first bytes", HttpFault{.stallAfterFirstBytes = 60s, .firstBytes = 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetFault("/stall", c.fault);
        RequestOptions options;
        options.url = server.Url("/stall");
        options.stallTimeout = 2s;
        auto request = client.Start(options);
        // Real time, long enough for the transfer to reach the stall. The manual clock stands
        // still meanwhile, so the 2s limit cannot run out yet.
        std::this_thread::sleep_for(150ms);
        EXPECT_FALSE(request.IsDone()) << "a frozen clock never times out";
        // 3s on the manual clock passes the 2s limit at once, without a real wait.
        clock.Advance(3s);
        ASSERT_TRUE(request.Wait(10s));
        EXPECT_EQ(request.Kind(), ErrorKind::Timeout);
    }
}

// The single connection is held by the first transfer, so the second has sent nothing when 3s pass
// against its 2s limit. Time spent in the queue must not count, or a busy client would fail
// transfers that never had a chance to run.
TEST_F(HttpClientTest, ATransferQueuedBehindTheConnectionLimitIsNotAStall) {
    engine::ManualClock clock;
    engine::ScopedClock scoped(clock);
    server.Put("/hold", Pattern(5000));
    server.Put("/next", Pattern(5000));
    server.SetFault("/hold", HttpFault{.stallAfterFirstBytes = 60s, .firstBytes = 100});
    client.SetMaxConnections(1);
    RequestOptions holding;
    holding.url = server.Url("/hold");
    auto first = client.Start(holding);
    RequestOptions waiting;
    waiting.url = server.Url("/next");
    waiting.stallTimeout = 2s;
    auto second = client.Start(waiting);
    std::this_thread::sleep_for(150ms);
    clock.Advance(3s);
    // Gives the client real time to react to the advanced clock. Without it the next check could
    // pass before a wrong timeout had shown itself.
    std::this_thread::sleep_for(150ms);
    EXPECT_FALSE(second.IsDone()) << second.Error();
    // Frees the only connection; the second transfer must then start by itself and complete.
    first.Abort();
    ASSERT_TRUE(second.Wait(10s));
    EXPECT_TRUE(second.Succeeded()) << second.Error();
    EXPECT_EQ(second.Body(), Pattern(5000));
}

TEST_F(HttpClientTest, BytesReceivedBeforeAStallReachTheFileAndOnlyThoseCountAsWritten) {
    server.Put("/stall", Pattern(50000));
    server.SetFault("/stall", HttpFault{.stallAfterFirstBytes = 60s, .firstBytes = 20000});
    auto options = ToFile("stall");
    options.url = server.Url("/stall");
    auto request = client.Start(options);
    // Bounds the loop if the bytes never arrive; the checks after it then report the shortfall.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (request.WrittenBytes() < 20000 && std::chrono::steady_clock::now() < deadline) {
        // The counter may lag behind the file but not run ahead of it, because a resume that
        // trusted it would skip bytes that were never written.
        EXPECT_LE(request.WrittenBytes(), static_cast<std::int64_t>(std::filesystem::file_size(dir.path() / "stall")));
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(request.WrittenBytes(), 20000);
    EXPECT_EQ(request.DownloadedBytes(), 20000);
    EXPECT_EQ(dir.Read("stall"), Pattern(50000).substr(0, 20000));
    // The server would hold the connection for 60s, so the test ends the transfer itself.
    request.Abort();
    ASSERT_TRUE(request.Wait(10s));
}

TEST_F(HttpClientTest, AbortStopsTheTransferAndFreesTheFile) {
    server.Put("/slow", Pattern(100000));
    // 100000 bytes in pieces of 1000 every 50ms take about five seconds, which leaves time to look
    // at the transfer and abort it half-way.
    server.SetFault("/slow", HttpFault{.slowChunkBytes = 1000, .slowInterval = 50ms});
    auto options = ToFile("slow");
    options.url = server.Url("/slow");
    auto request = client.Start(options);
    auto second = client.Start(options);
    // No wait comes before this check: a second writer is refused inside Start, while the first
    // keeps the file.
    EXPECT_TRUE(second.IsDone());
    EXPECT_EQ(second.Kind(), ErrorKind::File) << "one writer per file";
    while (request.DownloadedBytes() == 0 && !request.IsDone()) std::this_thread::sleep_for(5ms);
    EXPECT_GT(request.Progress(), 0.0);
    EXPECT_LT(request.Progress(), 1.0);
    request.Abort();
    ASSERT_TRUE(request.Wait(10s));
    EXPECT_EQ(request.Kind(), ErrorKind::Aborted);
    const auto size = std::filesystem::file_size(dir.path() / "slow");
    // Three of the server's 50ms intervals, so a write that came after the abort would make the
    // file grow.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "slow"), size) << "nothing written after the abort";
    server.ClearFaults();
    // Succeeds only if the abort gave up the claim on the file that turned the second request
    // away.
    auto again = Get("/slow", ToFile("slow"));
    EXPECT_TRUE(again.Succeeded()) << again.Error();
}

TEST_F(HttpClientTest, TransportFailuresAreNamed) {
    std::string deadUrl;
    {
        // The inner scope destroys this server, so its port has no listener when the client
        // connects.
        HttpTestServer gone;
        deadUrl = gone.Url("/x");
    }
    RequestOptions options;
    options.url = deadUrl;
    auto refused = client.Start(options);
    ASSERT_TRUE(refused.Wait(20s));
    EXPECT_EQ(refused.Kind(), ErrorKind::Connect);
    EXPECT_EQ(ErrorKindName(refused.Kind()), "ConnectFailure");

    options.url = "ftp://127.0.0.1/x";
    auto scheme = client.Start(options);
    ASSERT_TRUE(scheme.Wait(20s));
    EXPECT_EQ(scheme.Kind(), ErrorKind::Protocol);

    // With no url there is nothing to connect to, and the request comes back already ended.
    options.url.clear();
    EXPECT_TRUE(client.Start(options).IsDone());
}

TEST_F(HttpClientTest, DestroyingTheClientAbortsRunningTransfers) {
    server.Put("/slow", Pattern(100000));
    server.SetFault("/slow", HttpFault{.stallAfterFirstBytes = 60s});
    // Declared outside the scope because the handle outlives its client. The checks below do not
    // wait, so the destructor must have ended the transfer before it returns.
    HttpRequest request;
    {
        HttpClient local;
        RequestOptions options;
        options.url = server.Url("/slow");
        request = local.Start(options);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(request.IsDone());
    EXPECT_EQ(request.Kind(), ErrorKind::Aborted);
}

TEST_F(HttpClientTest, AMemoryBodyOverItsLimitFails) {
    server.Put("/big", Pattern(10000));
    RequestOptions options;
    // The body has 10000 bytes, so it passes this limit and the transfer ends as TooLarge instead
    // of growing in memory.
    options.maxMemoryBody = 4000;
    auto request = Get("/big", options);
    EXPECT_EQ(request.Kind(), ErrorKind::TooLarge);
}

}  // namespace
}  // namespace citadel::http

namespace citadel::http {
namespace {

TEST_F(HttpClientTest, AStreamIsPulledThroughASmallBufferWithoutLosingBytes) {
    const std::string content = Pattern(3 << 20);
    server.Put("/stream", content);
    RequestOptions options;
    options.url = server.Url("/stream");
    options.sink = BodySink::Stream;
    // The 3 MiB body is 48 times this buffer, so the transfer has to pause whenever the reader
    // falls behind and go on once there is room.
    options.streamBufferBytes = 64 * 1024;
    options.stallTimeout = 5s;
    auto request = client.Start(options);
    // Waits for the headers only. Waiting for the end here would block, since the body cannot
    // finish until somebody reads it.
    ASSERT_TRUE(request.WaitHeaders(20s));
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(request.ContentLength(), 3 << 20);
    std::string received;
    char buffer[10000];
    int rounds = 0;
    // About 315 full reads of 10000 bytes cover the body; the cap ends the loop if the stream
    // never does.
    while (!request.StreamEnded() && rounds < 100000) {
        const std::size_t got = request.ReadSome(buffer, sizeof buffer, 5s);
        received.append(buffer, got);
        // A short rest now and then lets the buffer fill, so the pausing is exercised as well as
        // the reading.
        if (++rounds % 50 == 0) std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(request.Succeeded()) << request.Error();
    EXPECT_EQ(received.size(), content.size());
    EXPECT_TRUE(received == content);
    // No byte may be counted as downloaded that the reader did not get.
    EXPECT_LE(request.DownloadedBytes() - static_cast<std::int64_t>(received.size()), 0);
}

// A full 16 KiB buffer stops the transfer because of the reader, not the server. The clock moves
// 5s past a 1s limit and the request must still be alive, then deliver the whole 1 MiB.
TEST_F(HttpClientTest, AStreamNobodyReadsIsNotAStall) {
    engine::ManualClock clock;
    engine::ScopedClock scoped(clock);
    server.Put("/stream", Pattern(1 << 20));
    RequestOptions options;
    options.url = server.Url("/stream");
    options.sink = BodySink::Stream;
    options.streamBufferBytes = 16 * 1024;
    options.stallTimeout = 1s;
    auto request = client.Start(options);
    ASSERT_TRUE(request.WaitHeaders(20s));
    std::this_thread::sleep_for(100ms);
    clock.Advance(5s);
    std::this_thread::sleep_for(150ms);
    EXPECT_FALSE(request.IsDone()) << request.Error();
    std::string received;
    char buffer[65536];
    while (!request.StreamEnded()) received.append(buffer, request.ReadSome(buffer, sizeof buffer, 5s));
    EXPECT_TRUE(request.Succeeded()) << request.Error();
    EXPECT_EQ(received.size(), std::size_t{1} << 20);
}

TEST_F(HttpClientTest, TheByteLimitAndTheDiskReserveEndATransferBeforeTheBodyOrWhereItPassesThem) {
    constexpr std::int64_t kLimit = 256 << 10;
    // At 64 KiB the stored body is well under the 256 KiB limit, so each failure comes from the
    // fault or from the disk reserve.
    server.Put("/big", Pattern(64 << 10));
    struct Case {
        const char* name;
        HttpFault fault;
        BodySink sink;
        std::int64_t keepFree;
        ErrorKind kind;
        // True where the headers alone give the reason to refuse. An endless body announces no
        // length, so there the limit can only be noticed by counting.
        bool beforeBody;
    };
    const Case cases[] = {
        {"announced length, file", HttpFault{.announcedLength = std::int64_t{3} << 30, .endlessBody = true},
         BodySink::File, 0, ErrorKind::TooLarge, true},
        {"announced length, memory", HttpFault{.announcedLength = std::int64_t{3} << 30, .endlessBody = true},
         BodySink::Memory, 0, ErrorKind::TooLarge, true},
        {"endless body, file", HttpFault{.endlessBody = true}, BodySink::File, 0, ErrorKind::TooLarge, false},
        {"endless body, stream", HttpFault{.endlessBody = true}, BodySink::Stream, 0, ErrorKind::TooLarge, false},
        {"announced length past the disk reserve", HttpFault{}, BodySink::File, std::int64_t{1} << 62,
         ErrorKind::NoSpace, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearFaults();
        server.SetFault("/big", c.fault);
        RequestOptions options = ToFile("big.bin");
        // Overrides the file sink set by ToFile, so all cases share the other options.
        options.sink = c.sink;
        options.maxBytes = kLimit;
        options.keepFreeBytes = c.keepFree;
        // A stream sink is drained as its reader would.
        options.streamBufferBytes = std::size_t{4} << 20;
        // Get does not read from a stream. That works here because the 4 MiB buffer is larger than
        // the limit, so the transfer reaches the limit before the buffer is full.
        auto request = Get("/big", options);
        EXPECT_EQ(request.Kind(), c.kind) << request.Error();
        if (c.beforeBody) {
            EXPECT_EQ(request.DownloadedBytes(), 0);
        } else {
            EXPECT_LE(request.DownloadedBytes(), kLimit);
        }
        if (c.sink == BodySink::File) {
            EXPECT_LE(static_cast<std::int64_t>(std::filesystem::file_size(dir / "big.bin")), kLimit);
        }
    }
}

}  // namespace
}  // namespace citadel::http

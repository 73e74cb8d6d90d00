// The loopback server other suites build on: its ranges, validators and
// faults must be right, or their tests prove nothing.
#include "support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/http/HttpClient.h"
#include "support/TempDir.h"

namespace citadel::testing {
namespace {

using namespace std::chrono_literals;
using http::HttpClient;
using http::HttpRequest;
using http::RequestOptions;

// Takes headers as raw lines instead of using the range options, so tests can send forms those
// options do not express, such as "bytes=-3" or an unknown unit.
HttpRequest Fetch(HttpClient& client, const std::string& url, std::vector<std::string> headers = {},
                  bool head = false) {
    RequestOptions options;
    options.url = url;
    options.headers = std::move(headers);
    options.headOnly = head;
    auto request = client.Start(options);
    EXPECT_TRUE(request.Wait(20s));
    return request;
}

// Sends raw bytes and reads until the server closes or `expect` answers
// arrived.
std::string RawExchange(std::uint16_t port, const std::string& bytes) {
    // Uses a plain socket so that the request reaches the server exactly as written, with no
    // client to tidy the path or split the requests.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // The read ends only when the server closes, so the bytes sent must ask for that, through
    // HTTP/1.0 or "Connection: close"; otherwise recv would block.
    std::string answer;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return answer;
}

TEST(HttpTestServerTest, RangesAreAnsweredAsHttpSaysForEachForm) {
    HttpTestServer server;
    HttpClient client;
    server.Put("/t", "0123456789");
    struct Case {
        std::string range;
        int status;
        std::string body;
        std::string contentRange;
    };
    // Offsets in the 10-byte body run from 0 to 9 and range ends are inclusive. "-3" means the
    // last three bytes, 7 to 9; an end of 100 is cut to 9; a start of 10 lies past the last byte
    // and gives 416. A list of ranges or an unknown unit is ignored, so the whole body comes with
    // 200.
    const Case cases[] = {
        {"bytes=2-4", 206, "234", "bytes 2-4/10"},
        {"bytes=7-", 206, "789", "bytes 7-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=5-100", 206, "56789", "bytes 5-9/10"},
        {"bytes=10-", 416, "", "bytes */10"},
        {"bytes=1-2,4-5", 200, "0123456789", ""},
        {"items=1-2", 200, "0123456789", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        // The path has no leading slash here, though the content was put under "/t"; Url has to
        // make both forms name the same resource.
        auto request = Fetch(client, server.Url("t"), {"Range: " + c.range});
        EXPECT_EQ(request.Status(), c.status);
        EXPECT_EQ(request.Body(), c.body);
        EXPECT_EQ(request.Header("content-range"), c.contentRange);
    }
}

TEST(HttpTestServerTest, IfRangeHonoursTheRangeOnlyForTheCurrentRevision) {
    HttpTestServer server;
    HttpClient client;
    server.Put("/t", "abcdef");
    const std::string etag = server.ETag("/t");
    const std::string date = server.LastModified("/t");
    EXPECT_EQ(Fetch(client, server.Url("/t"), {"Range: bytes=3-", "If-Range: " + etag}).Body(), "def");
    EXPECT_EQ(Fetch(client, server.Url("/t"), {"Range: bytes=3-", "If-Range: " + date}).Body(), "def");
    // The new text has the same length as the old, so only the validators tell the revisions
    // apart.
    server.Put("/t", "uvwxyz");
    EXPECT_NE(server.ETag("/t"), etag);
    // HTTP dates count whole seconds, and both puts may fall within one. The server must still
    // give the new revision another date, or an If-Range with the old date would match it.
    EXPECT_NE(server.LastModified("/t"), date);
    auto stale = Fetch(client, server.Url("/t"), {"Range: bytes=3-", "If-Range: " + etag});
    EXPECT_EQ(stale.Status(), 200);
    EXPECT_EQ(stale.Body(), "uvwxyz");
}

TEST(HttpTestServerTest, ContentChangesAfterEachRequestWhenAsked) {
    HttpTestServer server;
    HttpClient client;
    server.Put("/v", "one");
    // The first request still sees "one"; the list is then used in order and its last entry stays,
    // so the fourth request gets "three" again.
    server.ChangeAfterEachRequest("/v", {"two", "three"});
    EXPECT_EQ(Fetch(client, server.Url("/v")).Body(), "one");
    EXPECT_EQ(Fetch(client, server.Url("/v")).Body(), "two");
    EXPECT_EQ(Fetch(client, server.Url("/v")).Body(), "three");
    EXPECT_EQ(Fetch(client, server.Url("/v")).Body(), "three");
    EXPECT_EQ(server.RequestCount("/v"), 4u);
}

TEST(HttpTestServerTest, AFaultAppliesOnlyAsOftenAsAsked) {
    HttpTestServer server;
    HttpClient client;
    server.Put("/f", "body");
    // The first two requests use up the fault and the third gets the stored body. Retry tests rely
    // on this count.
    server.SetFault("/f", HttpFault{.status = 503, .times = 2});
    EXPECT_EQ(Fetch(client, server.Url("/f")).Status(), 503);
    EXPECT_EQ(Fetch(client, server.Url("/f")).Status(), 503);
    EXPECT_EQ(Fetch(client, server.Url("/f")).Status(), 200);
}

TEST(HttpTestServerTest, FolderFilesAreServedAndPathsCannotLeaveTheFolder) {
    TempDir dir;
    dir.Write("root/a/b.txt", "inside");
    // Lies one level above the served folder, where "/../secret.txt" would lead if the server
    // joined paths without checking.
    dir.Write("secret.txt", "outside");
    HttpTestServer server;
    HttpClient client;
    server.ServeFolder(dir.path() / "root");
    auto inside = Fetch(client, server.Url("/a/b.txt"));
    EXPECT_EQ(inside.Body(), "inside");
    EXPECT_FALSE(inside.Header("etag").empty());
    // A HEAD answer has no body but must announce the length a GET would have: "inside" has 6
    // characters.
    EXPECT_EQ(Fetch(client, server.Url("/a/b.txt"), {}, true).Header("content-length"), "6");
    const std::string raw = RawExchange(server.Port(), "GET /../secret.txt HTTP/1.0\r\n\r\n");
    EXPECT_NE(raw.find("404"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("outside"), std::string::npos);
}

TEST(HttpTestServerTest, AKeptAliveConnectionServesSeveralRequests) {
    HttpTestServer server;
    server.Put("/k", "xy");
    // Both requests go out in one send. The first keeps the connection open, as HTTP/1.1 does by
    // default; the second asks for the close that ends RawExchange.
    const std::string answer = RawExchange(
        server.Port(), "GET /k HTTP/1.1\r\nHost: a\r\n\r\nGET /k HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(server.RequestCount("/k"), 2u);
    // The first and last match differ only if the status line occurs twice; with no match both are
    // npos and the check fails too.
    EXPECT_NE(answer.rfind("HTTP/1.1 200"), answer.find("HTTP/1.1 200"));
}

TEST(HttpTestServerTest, StopEndsStallsAtOnce) {
    HttpTestServer server;
    HttpClient client;
    server.Put("/s", "zz");
    server.SetFault("/s", HttpFault{.stallBeforeHeaders = 600s});
    RequestOptions options;
    options.url = server.Url("/s");
    auto request = client.Start(options);
    while (server.RequestCount("/s") == 0) std::this_thread::sleep_for(5ms);
    // Called only after the request was counted, so Stop meets a connection already in its 600s
    // stall. The 10s wait below passes only if Stop cuts that stall short.
    server.Stop();
    EXPECT_TRUE(request.Wait(10s));
    EXPECT_FALSE(request.Succeeded());
}

}  // namespace
}  // namespace citadel::testing

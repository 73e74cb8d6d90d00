/*
 * Exercises batch downloads against a local HTTP server that can be slowed down or made to fail. A
 * download runs in the background under the id that Download returns, while its completion and
 * progress callbacks run only inside MultiDownloader::Update(), which stands for one frame. Most
 * tests therefore call Update() in their wait loops and look at what the callbacks recorded; the
 * last one leaves that to the engine's update hub. The downloader's state is static, so each
 * fixture resets it before and after a test, which also makes the ids start at 0 again.
 */
#include "download/MultiDownloader.h"

#include "core/runtime/GameLoop.h"
#include "platform/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <map>

#include "download/DownloadTestSupport.h"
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

class MultiDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override { MultiDownloader::Reset(); }
    void TearDown() override { MultiDownloader::Reset(); }

    // Builds a callback that notes id and error in the order of arrival. It refers to the fixture,
    // so TearDown's Reset has to come before the fixture is destroyed.
    MultiDownloader::CompleteCallback Record() {
        return [this](int id, std::string error) { completed.emplace_back(id, error); };
    }

    HttpTestServer server;
    TempDir dir;
    std::vector<std::pair<int, std::string>> completed;
};

TEST_F(MultiDownloaderTest, IdsCountUpAndDownloadsEndingInOneFrameAreHandedOverTogetherOnTheNext) {
    const std::string a = Pattern(200000, 1);
    const std::string b = Pattern(300000, 2);
    server.Put("/a", a);
    server.Put("/b", b);
    EXPECT_EQ(MultiDownloader::Download(server.Url("/a"), dir / "a", Record()), 0);
    EXPECT_EQ(MultiDownloader::Download(server.Url("/b"), dir / "b", Record()), 1);
    // A downloader can no longer be looked up once it has ended, even though its completion is
    // still waiting. This lets the test see both ends without calling Update().
    ASSERT_TRUE(WaitFor([] { return !MultiDownloader::GetDownloader(0) && !MultiDownloader::GetDownloader(1); }));
    EXPECT_TRUE(completed.empty()) << "handed over before the frame";
    MultiDownloader::Update();
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_EQ(completed[0], std::make_pair(0, std::string()));
    EXPECT_EQ(completed[1], std::make_pair(1, std::string()));
    EXPECT_TRUE(dir.Read("a") == a);
    EXPECT_TRUE(dir.Read("b") == b);
    // A further frame must not hand the same completions over again.
    MultiDownloader::Update();
    EXPECT_EQ(completed.size(), 2u);
    // Ids of ended downloads are not used again: after 0 and 1 comes 2.
    EXPECT_EQ(MultiDownloader::Download(server.Url("/a"), dir / "c", Record()), 2);
}

TEST_F(MultiDownloaderTest, ProgressReachesTheScriptsAtMostOncePerFrameAndAlwaysTheLatest) {
    const std::string content = Pattern(600000);
    server.Put("/p", content);
    // Sent in pieces of 8192 bytes, 2 ms apart, 600000 bytes take long enough to be seen over
    // several frames of about 1 ms. It also keeps the download alive until the progress callback
    // is added.
    server.SetFault("/p", HttpFault{.slowChunkBytes = 8192, .slowInterval = 2ms});
    auto cfg = std::make_shared<MultiDownloader::Settings>();
    cfg->ChunkCount = 3;
    cfg->ParallelDownload = true;
    const int id = MultiDownloader::Download(server.Url("/p"), dir / "p", Record(), cfg);
    std::vector<std::int64_t> seen;
    int frames = 0;
    ASSERT_TRUE(MultiDownloader::AddDownloadProgress(
        id, [&](int got, std::int64_t received, std::int64_t total, double speed) {
            EXPECT_EQ(got, id);
            EXPECT_GE(speed, 0.0);
            // A negative total means that the length is not known yet, so only a known one is
            // compared.
            if (total >= 0) {
                EXPECT_EQ(total, 600000);
            }
            seen.push_back(received);
        }));
    while (completed.empty() && frames < 20000) {
        // However many pieces arrived since the last frame, one Update() may add at most one
        // report.
        const auto before = seen.size();
        MultiDownloader::Update();
        ++frames;
        EXPECT_LE(seen.size(), before + 1);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].second, "");
    ASSERT_FALSE(seen.empty());
    // The three parts arrive side by side, yet the received count must not go backwards. Equal
    // neighbours are allowed.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 600000);
    EXPECT_TRUE(dir.Read("p") == content);
    // Once the download has ended, its id no longer accepts a progress callback.
    EXPECT_FALSE(MultiDownloader::AddDownloadProgress(id, nullptr));
}

TEST_F(MultiDownloaderTest, AStoppedDownloadStillGetsItsCompletionOnALaterFrame) {
    server.Put("/s", Pattern(500000));
    // 500000 bytes in pieces of 4096 are 123 pieces; at 5 ms each, one stream needs about 0.6 s,
    // so the download is still running when it is paused, resumed and stopped.
    server.SetFault("/s", HttpFault{.slowChunkBytes = 4096, .slowInterval = 5ms});
    const int id = MultiDownloader::Download(server.Url("/s"), dir / "s", Record());
    EXPECT_TRUE(MultiDownloader::Pause(id));
    EXPECT_TRUE(MultiDownloader::Resume(id));
    EXPECT_TRUE(MultiDownloader::Stop(id));
    // After the first Stop the id counts as ended at once, although its completion has not been
    // handed over yet. Id 99 was never given out.
    EXPECT_FALSE(MultiDownloader::Stop(id));
    EXPECT_FALSE(MultiDownloader::Pause(id));
    EXPECT_FALSE(MultiDownloader::Resume(99));
    ASSERT_TRUE(WaitFor([&] {
        MultiDownloader::Update();
        return !completed.empty();
    }));
    EXPECT_EQ(completed[0].first, id);
    EXPECT_FALSE(completed[0].second.empty());
}

TEST_F(MultiDownloaderTest, ClientErrorsFailAtOnceAndTransientErrorsAreRetried) {
    server.Put("/missing", "x");
    server.SetFault("/missing", HttpFault{.status = 404});
    server.Put("/busy", Pattern(10000));
    // The first two requests get a 503 and the third gets the file, which is why three requests
    // are expected below. The 404 must not be tried again, so it stays at one.
    server.SetFault("/busy", HttpFault{.status = 503, .times = 2});
    auto cfg = std::make_shared<MultiDownloader::Settings>();
    cfg->Timeout = 5;
    MultiDownloader::Download(server.Url("/missing"), dir / "m", Record(), cfg);
    MultiDownloader::Download(server.Url("/busy"), dir / "b", Record(), cfg);
    ASSERT_TRUE(WaitFor([&] {
        MultiDownloader::Update();
        return completed.size() == 2;
    }));
    // The two downloads may end in either order, so the results are looked up by id: 0 for
    // "/missing" and 1 for "/busy", as they were started.
    std::map<int, std::string> byId(completed.begin(), completed.end());
    EXPECT_NE(byId[0].find("404"), std::string::npos);
    EXPECT_EQ(byId[1], "");
    EXPECT_EQ(server.RequestCount("/missing"), 1u);
    EXPECT_EQ(server.RequestCount("/busy"), 3u);
}

class MultiDownloaderOnTheHubTest : public citadel::testing::EngineTest {
protected:
    void SetUp() override { MultiDownloader::Reset(); }
    void TearDown() override { MultiDownloader::Reset(); }
    HttpTestServer server;
    TempDir dir;
};

// No Update() is called here: the completion can arrive only through the hub, as the driver runs
// frames. The second Init must not add another entry, or the hand-over would run twice in a frame.
TEST_F(MultiDownloaderOnTheHubTest, InitHangsTheHandOverOnTheUpdateHubOnce) {
    server.Put("/h", Pattern(50000));
    MultiDownloader::Init();
    MultiDownloader::Init();
    ASSERT_NE(GameLoop::Instance(), nullptr);
    EXPECT_EQ(GameLoop::Instance()->UpdateCount(), 1u);
    std::vector<std::string> errors;
    MultiDownloader::Download(server.Url("/h"), dir / "h", [&](int, std::string e) { errors.push_back(e); });
    for (int frame = 0; frame < 20000 && errors.empty(); ++frame) {
        driver.RunFrame(0.016f);
        std::this_thread::sleep_for(1ms);
    }
    // Compares the whole list, so it checks both that the download succeeded and that its
    // completion came exactly once.
    EXPECT_EQ(errors, std::vector<std::string>{""});
}

}  // namespace
}  // namespace GameFramework

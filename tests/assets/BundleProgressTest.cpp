/*
 * Loads one bundle from a local HTTP server that sends its body in slow pieces, and checks that
 * the reported progress rises within 0 to 1 and that one request is enough.
 */
#include <gtest/gtest.h>

#include "assets/BundleManager.h"
#include "support/HttpTestServer.h"
#include "BundleFixture.h"

namespace GameFramework {
namespace {

using namespace std::chrono_literals;

class BundleProgressTest : public testing::BundleFixture {
protected:
    void TearDown() override {
        // The manager is reset while the server is still up, so no load is left asking a stopped
        // server.
        BundleManager::ResetForTests();
        server.Stop();
        BundleFixture::TearDown();
    }
    citadel::testing::HttpTestServer server;
};

TEST_F(BundleProgressTest, SlowBodyReportsRisingProgressAndFinishesWithoutRetry) {
    const auto bytes = testing::BundleBytes("ui/slow", std::string(6000, 's'));
    server.Put("main/b_2/ui/slow.respak", bytes);
    citadel::testing::HttpFault slow;
    // A 6000-byte body would take six chunks, about 90 ms, which leaves several steps to report
    // progress in.
    slow.slowChunkBytes = 1000;
    slow.slowInterval = 15ms;
    server.SetFault("/main/b_2/ui/slow.respak", slow);
    BundleLoader::Config().remoteBundleUrl = server.Url("main/");
    BundleCfg::SetBundleVersion("ui/slow", 2);
    BundleCfg::SetBundleLoadType("ui/slow", Remote_Only);

    bool done = false;
    BundleManager::LoadBundleAsync("ui/slow", [&done](BundleInfoPtr) { done = true; });
    std::vector<float> seen;
    // Added after the request, because a listener added before the loader exists is not called.
    BundleManager::AddLoadProgressEvent("ui/slow", [&seen](float p) { seen.push_back(p); });
    ASSERT_TRUE(StepUntil([&] { return done; }, 0.01f));
    EXPECT_TRUE(BundleManager::GetBundleInfo("ui/slow", false)->IsLoaded());
    EXPECT_EQ(server.RequestCount("/main/b_2/ui/slow.respak"), 1u);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.front(), 0.0f);
    EXPECT_LE(seen.back(), 1.0f);
    EXPECT_GT(seen.back(), 0.0f);
}

}  // namespace
}  // namespace GameFramework

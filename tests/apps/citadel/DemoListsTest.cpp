// The demo's long list as "citadel run" shows it: the bot flings it, drags
// it back and clicks an entry; the run log names the entry and the
// pictures show the list scrolled and the entry picked.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "RunCitadel.h"
#include "platform/engine/PixelTexture.h"
#include "support/TempDir.h"

namespace {

using citadel::engine::ColorBytes;
using citadel::engine::PixelTexture;
using citadel::testing::InOrder;
using citadel::testing::Outcome;
using citadel::testing::Quote;
using citadel::testing::RunCitadel;

// Whether some pixel of the list's window (x 970..1250, rows from the
// bottom 60..660) is picked orange.
bool ShowsAPickedEntry(const PixelTexture& shot) {
    for (int y = 60; y < 660; y += 4) {
        const ColorBytes c = shot.GetPixel(975, y);
        if (c.r > 180 && c.g > 120 && c.b < 90) return true;
    }
    return false;
}

TEST(DemoListsTest, TheBotFlingsDragsBackAndClicksAnEntryOfTheLongList) {
    citadel::testing::TempDir dir;
    const Outcome run = RunCitadel("run --fixed-frame-time 0.05 --frames 400 --data " + Quote(dir.path() / "data") +
                                   " --input " + Quote(std::string(CITADEL_SOURCE_DIR) + "/scripts/demo-ui-bot.txt") +
                                   " --snapshot 40:" + Quote(dir.path() / "fling.png") +
                                   " --snapshot 90:" + Quote(dir.path() / "click.png"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(InOrder(run.output, {"[demo] lists: 1000 entries in 13 views at frame", "[demo] lists: entry ",
                                     "[demo] lists: done at frame 90"}))
        << run.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.output, m, std::regex(R"(lists: entry (\d+) clicked \("Entry \d+", view \S+, first shown (\d+)\))")))
        << run.output;
    EXPECT_GT(std::stoi(m[2]), 5) << "the fling scrolled the list";
    EXPECT_LT(run.output.find(m[0]), run.output.find("no bot touched the list")) << "the bot's click, in the first pass";

    const auto fling = PixelTexture::FromPng(dir.Read("fling.png"));
    const auto click = PixelTexture::FromPng(dir.Read("click.png"));
    ASSERT_TRUE(fling && click);
    int filled = 0;
    for (int y = 60; y < 660; ++y) filled += fling->GetPixel(975, y).b > 60 ? 1 : 0;
    EXPECT_GT(filled, 500) << "entries (and their gaps) fill the window";
    EXPECT_EQ(fling->GetPixel(1100, 670).b, 0) << "nothing shows above the window";
    EXPECT_FALSE(ShowsAPickedEntry(*fling));
    EXPECT_TRUE(ShowsAPickedEntry(*click));
}

}  // namespace

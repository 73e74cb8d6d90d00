// The demo's UI screen as "citadel run" shows it: a bot file clicks its
// button, the script's handler says so, and a snapshot shows the screen.
#include <gtest/gtest.h>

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

constexpr const char* kHeard = "[demo] ui: the script's handler heard \"Button\" clicked at pixel (640, 320) (1)";

TEST(DemoUITest, TheBotClicksTheButtonAndTheSnapshotShowsTheClickedScreen) {
    citadel::testing::TempDir dir;
    const std::string picture = (dir.path() / "ui.png").string();
    const Outcome run = RunCitadel("run --fixed-frame-time 0.05 --frames 400 --data " + Quote(dir.path() / "data") +
                                   " --input " + Quote(std::string(CITADEL_SOURCE_DIR) + "/scripts/demo-ui-bot.txt") +
                                   " --snapshot 30:" + Quote(picture));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(InOrder(run.output, {"citadel run: input ", "[demo] ui: screen up at frame", kHeard,
                                     "[demo] ui: done", "citadel run: snapshot of frame 30"}))
        << run.output;
    // The bot's click, not the module's own (which the second pass, after the
    // demo's restart, makes).
    EXPECT_LT(run.output.find(kHeard), run.output.find("no bot clicked")) << run.output;

    const auto shot = PixelTexture::FromPng(dir.Read("ui.png"));
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), 1280);
    // Rows count from the bottom: the button covers 510..770 x 280..360 and
    // shows its hover colour, the pointer still over it.
    const ColorBytes button = shot->GetPixel(515, 285);
    EXPECT_GT(button.b, 200) << int(button.r) << "," << int(button.g) << "," << int(button.b);
    EXPECT_LT(button.r, 120);
    const ColorBytes backdrop = shot->GetPixel(330, 110);
    EXPECT_LT(backdrop.b, 80);
}

TEST(DemoUITest, WithoutABotTheModuleClicksTheButtonItself) {
    citadel::testing::TempDir dir;
    const Outcome run =
        RunCitadel("run --fixed-frame-time 0.05 --frames 400 --data " + Quote(dir.path() / "data"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(InOrder(run.output, {"[demo] ui: no bot clicked; the module clicks pixel (640, 320) itself", kHeard}))
        << run.output;
}

TEST(DemoUITest, ABadInputFileStopsTheRunWithItsLine) {
    citadel::testing::TempDir dir;
    dir.Write("bot.txt", "frame 1 click 640 320\nframe 2 press 1 2\n");
    const std::string bot = (dir.path() / "bot.txt").string();
    const Outcome run = RunCitadel("run --frames 1 --data " + Quote(dir.path() / "data") + " --input " + Quote(bot));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("citadel run: --input: " + bot + ":2: unknown event \"press\""), std::string::npos)
        << run.output;
}

}  // namespace

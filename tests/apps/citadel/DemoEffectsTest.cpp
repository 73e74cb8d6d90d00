// The demo's effects as "citadel run" shows them: a picture of the held
// screen fade with the weapon trajectory over the UI.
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

TEST(DemoEffectsTest, APictureOfTheHeldFadeShowsTheDimmedScreenUnderTheTrajectory) {
    citadel::testing::TempDir dir;
    // 3 s of 0.05 s frames: the fade starts at 2 s and holds from 2.3 s.
    const Outcome run = RunCitadel("run --fixed-frame-time 0.05 --frames 400 --data " + Quote(dir.path() / "data") +
                                   " --input " + Quote(std::string(CITADEL_SOURCE_DIR) + "/scripts/demo-ui-bot.txt") +
                                   " --snapshot 60:" + Quote((dir.path() / "fx.png").string()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(InOrder(run.output, {"[demo] effects: the trajectory has 32 points", "[demo] effects: a screen fade",
                                     "[demo] effects: the screen is faded", "citadel run: snapshot of frame 60",
                                     "[demo] effects: the fade has cleared", "[demo] effects: done"}))
        << run.output;
    const auto shot = PixelTexture::FromPng(dir.Read("fx.png"));
    ASSERT_TRUE(shot);
    // Rows count from the bottom. The button's hover blue, dimmed.
    const ColorBytes button = shot->GetPixel(515, 285);
    EXPECT_GT(button.b, 100) << int(button.r) << "," << int(button.g) << "," << int(button.b);
    EXPECT_LT(button.b, 180) << int(button.r) << "," << int(button.g) << "," << int(button.b);
    // The top of the curve, orange-red, across the middle of the screen.
    const ColorBytes curve = shot->GetPixel(640, 270);
    EXPECT_GT(curve.r, 100) << int(curve.r) << "," << int(curve.g) << "," << int(curve.b);
    EXPECT_LT(curve.b, 60) << int(curve.r) << "," << int(curve.g) << "," << int(curve.b);
}

}  // namespace

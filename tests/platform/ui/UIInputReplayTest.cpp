// Input replays: the line format, its errors, and when each event reaches
// the device.
#include <gtest/gtest.h>

#include "UIInputFixture.h"
#include "support/TempDir.h"

using namespace citadel::engine;
using namespace citadel::uikit;

namespace {

// Checks how replay text is parsed and when its events come out. Parse() and Load() return nothing
// usable for bad text and put a message in error, so the failure tests compare that message. The
// timing tests call InjectDue() before a frame and then look at the device itself, at its events,
// touches and held buttons, rather than at widgets.
class UIInputReplayTest : public citadel::testing::UIInputTest {};

TEST_F(UIInputReplayTest, BadLinesAreNamedWithTheirLineNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"frame 1 jump 3 4", "bot:1: unknown event \"jump\""},
        {"# a comment\n\nframe x down 1 2", "bot:3: the frame must be a number, not \"x\""},
        {"frame 0 down 1 2", "bot:1: the frame must be a whole number of at least 1, not \"0\""},
        {"frame 2.5 down 1 2", "bot:1: the frame must be a whole number of at least 1, not \"2.5\""},
        {"time -1 up 1 2", "bot:1: the time must be 0 or more"},
        {"time nan up 1 2", "bot:1: the time must be a number, not \"nan\""},
        {"frame 1 down 640", "bot:1: missing y"},
        {"frame 1 down 640 360 left extra", "bot:1: unexpected \"extra\" at the end of the line"},
        {"frame 1 down 640 360 thumb", "bot:1: the button must be left, right or middle, not \"thumb\""},
        {"frame 1 key Enter", "bot:1: unknown key \"Enter\""},
        {"frame 1 touch -1 began 1 2", "bot:1: the touch id must be a whole number of at least 0, not \"-1\""},
        {"frame 1 touch 0 lifted 1 2",
         "bot:1: the touch phase must be began, moved, stationary, ended or cancelled, not \"lifted\""},
        {"frame 1 text", "bot:1: missing text"},
        {"click 1 2", "bot:1: a line starts with \"frame N\" or \"time SECONDS\", not \"click\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(UIInputReplay::Parse(c.text, "bot", error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(UIInputReplayTest, EventsReachTheDeviceAtTheirFrameOrTime) {
    std::string error;
    // The lines are out of time order, and one has a comment after its key. Spaces around the text
    // are dropped, while the one between the words stays.
    auto replay = UIInputReplay::Parse("frame 3 key Return   # submit\n"
                                       "time 0.1 down 10 20 right\n"
                                       "frame 2 text  two words \n",
                                       "bot", error);
    ASSERT_TRUE(replay) << error;
    std::vector<std::string> seen;
    for (int frame = 1; frame <= 4; ++frame) {
        // At 0.05 s a frame, time 0.1 falls due in the second frame, the same one that "frame 2"
        // names, so both events are expected there.
        replay->InjectDue(Time::frameCount() + 1, Time::preciseUnscaledTime() + 0.05);
        driver.RunFrame(0.05f);
        for (const UIInputEvent& e : UIInputDevice::frameEvents()) {
            std::string what = std::to_string(frame) + ":";
            if (e.kind == UIInputEvent::Kind::Text) what += "text[" + e.text + "]";
            if (e.kind == UIInputEvent::Kind::Down) what += "down" + std::to_string(e.pointer);
            if (e.kind == UIInputEvent::Kind::KeyDown) what += "key" + std::to_string(e.key);
            // Skips the key releases and pointer moves, which this test doesn't compare.
            if (e.kind == UIInputEvent::Kind::KeyUp || e.kind == UIInputEvent::Kind::Move) continue;
            seen.push_back(what);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"2:down-2", "2:text[two words]", "3:key13"}));
    EXPECT_TRUE(replay->finished());
    // Button 1 is the right one. The script has no release for it, so it is still held after the
    // replay is finished.
    EXPECT_TRUE(UIInputDevice::IsPointerHeld(1));
    EXPECT_EQ(UIInputDevice::pointerPosition(), Vector2(10, 20));
}

TEST_F(UIInputReplayTest, TouchesCarryTheirPhaseAndDeltaThroughTheFrames) {
    Play("frame 1 touch 4 began 10 10\nframe 2 touch 4 moved 15 30\nframe 3 touch 9 began 0 0");
    // The frame after the last: touch 4 still holds, 9 began the frame before.
    std::vector<std::string> seen;
    for (const UIDeviceTouch& t : UIInputDevice::touches())
        seen.push_back(std::to_string(t.id) + ":" + std::to_string(static_cast<int>(t.phase)));
    // Both touches read phase 2, that of a finger that is down but did not move in this frame: the
    // extra frame run by Play() has turned 4's move and 9's start into holding.
    EXPECT_EQ(seen, (std::vector<std::string>{"4:2", "9:2"}));
    // Injected after the script, so it waits for the next frame. Touch 4 was last at (15, 30),
    // which makes its delta (5, 0).
    UIInputDevice::InjectTouch(4, UITouchPhase::Ended, {20, 30});
    driver.RunFrame(kFrame);
    // An ended touch stays listed for the frame in which it ends, so its phase and last delta can
    // still be read.
    ASSERT_EQ(UIInputDevice::touchCount(), 2);
    EXPECT_EQ(UIInputDevice::touches()[0].phase, UITouchPhase::Ended);
    EXPECT_EQ(UIInputDevice::touches()[0].delta, Vector2(5, 0));
    driver.RunFrame(kFrame);
    EXPECT_EQ(UIInputDevice::touchCount(), 1) << "an ended touch leaves the frame after";
}

TEST_F(UIInputReplayTest, AFileIsReadWithItsNameInErrors) {
    citadel::testing::TempDir dir;
    const std::string path = (dir.path() / "bot.txt").string();
    std::string error;
    // The file doesn't exist yet, so this checks the error of a failed read, which has to name the
    // path.
    EXPECT_FALSE(UIInputReplay::Load(path, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    dir.Write("bot.txt", "frame 1 click 1 2\nframe 2 scroll x\n");
    EXPECT_FALSE(UIInputReplay::Load(path, error));
    EXPECT_EQ(error, path + ":2: the scroll amount must be a number, not \"x\"");
}

}  // namespace

/*
 * Tests the playback side of a VoiceEngine by simulated frames, not by real time. The fixture
 * collects played events into a list, records a one-second tone to have something to play, and
 * then alternates frames of the engine's FrameDriver with Poll. Each test compares the number of
 * frames run with the events that have arrived. The last test uses no fixture, because its engine
 * is destroyed from inside its own handler.
 */
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/FrameDriver.h"
#include "platform/voice/VoiceEngine.h"
#include "platform/voice/ToneInput.h"
#include "support/TempDir.h"

namespace citadel::voice {
namespace {

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ResetEngine();
        VoiceEvents events;
        events.played = [this](int code, const std::string& path) { _played.emplace_back(code, path); };
        _engine.SetEvents(events);
    }
    void TearDown() override { engine::ResetEngine(); }

    // A one-second recording of a tone, through the WAV input.
    std::string Recording() {
        testing::UseToneAsInput(_engine, _dir.str() + "/tone.wav");
        std::string path = _dir.str() + "/1.amr";
        EXPECT_EQ(_engine.StartRecording(path), kVoiceOk);
        EXPECT_EQ(_engine.StopRecording(), kVoiceOk);
        return path;
    }

    // Frames of 0.1 s, each followed by a poll, until something was played.
    int FramesUntilPlayed(int limit) {
        for (int frame = 1; frame <= limit; ++frame) {
            _driver.RunFrame(0.1f);
            _engine.Poll();
            if (!_played.empty()) return frame;
        }
        return -1;
    }

    testing::TempDir _dir;
    engine::FrameDriver _driver;
    VoiceEngine _engine;
    std::vector<std::pair<int, std::string>> _played;
};

TEST_F(PlaybackTest, ARecordingPlaysForItsLengthInFrameTime) {
    if (!testing::HaveTool("sox")) GTEST_SKIP() << "sox missing";
    std::string path = Recording();
    ASSERT_EQ(_engine.Play(path), kVoiceOk);
    EXPECT_TRUE(_engine.IsPlaying());
    int frames = FramesUntilPlayed(30);
    // One second at 0.1 s a frame is 10 frames; the upper bound of 12 leaves two more for rounding
    // and for delivery of the event.
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 12);
    ASSERT_EQ(_played.size(), 1u);
    EXPECT_EQ(_played[0], std::make_pair(static_cast<int>(kPlayDone), path));
    EXPECT_FALSE(_engine.IsPlaying());
}

TEST_F(PlaybackTest, PausedPlaybackWaitsAndAStoppedOneEndsSilently) {
    if (!testing::HaveTool("sox")) GTEST_SKIP() << "sox missing";
    std::string path = Recording();
    ASSERT_EQ(_engine.Play(path), kVoiceOk);
    _engine.Pause();
    EXPECT_EQ(FramesUntilPlayed(20), -1);
    _engine.Resume();
    // Still at least 10 frames after the resume: the 20 paused frames used up none of the
    // recording.
    EXPECT_GE(FramesUntilPlayed(20), 10);

    // Without this the event of the first playback would satisfy FramesUntilPlayed at once.
    _played.clear();
    ASSERT_EQ(_engine.Play(path), kVoiceOk);
    _engine.StopPlaying();
    EXPECT_EQ(FramesUntilPlayed(15), -1);
}

TEST_F(PlaybackTest, AFileThatIsNoVoiceMessageFailsThroughItsEvent) {
    std::string path = _dir.str() + "/not.amr";
    EXPECT_EQ(_engine.Play(path), kFileError);
    // The failure is returned directly, but its event arrives only with the next Poll.
    EXPECT_TRUE(_played.empty());
    _engine.Poll();
    ASSERT_EQ(_played.size(), 1u);
    EXPECT_EQ(_played[0].first, kFileError);
}

TEST(VoiceEngineLifetime, AHandlerMayDestroyTheEngineThatCallsIt) {
    auto owner = std::make_unique<VoiceEngine>();
    int calls = 0;
    VoiceEvents events;
    events.played = [&](int, const std::string&) {
        ++calls;
        owner.reset();
    };
    owner->SetEvents(events);
    // Two failures are queued, so one event is still waiting when the first handler call destroys
    // the engine. It must not be delivered, hence one call.
    owner->Play("missing-1.amr");
    owner->Play("missing-2.amr");
    VoiceEngine* engine = owner.get();
    engine->Poll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(owner, nullptr);
}

}  // namespace
}  // namespace citadel::voice

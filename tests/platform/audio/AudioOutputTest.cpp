// The frame-synchronous output: a file of exactly the frames' time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/audio/AudioOutput.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/EngineFixture.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

namespace {

using citadel::audio::AudioOutput;

// Output is started and stopped through static calls, so its state outlives a test unless the
// fixture ends it. The driver and the log come from the engine fixture.
class AudioOutputTest : public citadel::testing::EngineTest {
protected:
    // Covers tests that start output without stopping it, or fail midway. The body runs before dir
    // and the base class are destroyed, so the output ends while its folder and the engine still
    // exist.
    ~AudioOutputTest() override { AudioOutput::Stop(); }

    // Runs `frames` deterministic frames of `dt` into `file`.
    void Record(const std::string& file, std::int64_t frames, float dt) {
        // A failed ASSERT leaves only Record, so the calling test carries on. Stop comes before
        // returning because callers read the file next.
        std::string error;
        ASSERT_TRUE(AudioOutput::Start(file, &error)) << error;
        driver.RunDeterministic(frames, dt);
        AudioOutput::Stop();
    }

    citadel::testing::TempDir dir;
};

TEST_F(AudioOutputTest, EachFrameWritesItsTimeTimesTheRateCarryingTheFraction) {
    const struct {
        float dt;
        // At 48000 samples a second, 0.0123 s is 590.4 samples. Dropping the fraction each frame
        // would give 33 × 590 = 19470, while carrying it gives 19483.
        std::int64_t frames;
    } cases[] = {{0.01f, 7}, {1.0f / 60, 61}, {0.0123f, 33}, {0.25f, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dt);
        const std::string file = dir / "out.wav";
        Record(file, c.frames, c.dt);
        const double exact = static_cast<double>(c.frames) * static_cast<double>(c.dt) * AudioOutput::kFileSampleRate;
        const citadel::testing::Recording written = citadel::testing::ReadSound(file);
        EXPECT_EQ(written.channels, 2);
        EXPECT_EQ(written.rate, AudioOutput::kFileSampleRate);
        // Only whole samples are written, hence the floor; the small addend absorbs rounding in
        // the double product. The float dt matters: 0.01f is slightly below 0.01, so seven frames
        // come to 3359.9999 and 3359 samples are expected.
        EXPECT_EQ(written.frames(), static_cast<long>(std::floor(exact + 1e-6)));
        EXPECT_TRUE(log.Contains("audio: mixing into \"" + file + "\" through the loopback device"));
    }
}

TEST_F(AudioOutputTest, TwoDeterministicRunsWriteTheSameFile) {
    std::vector<float> samples(4800);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    // The clip lasts 0.1 s and the recording about 0.667 s, so looping is part of what must repeat
    // exactly.
    const auto clip = std::make_shared<citadel::engine::SoundClip>("tone", 1, 48000, samples);
    std::string files[2] = {dir / "a.wav", dir / "b.wav"};
    for (const std::string& file : files) {
        auto* source = citadel::engine::GameObject::Create("s")->AddComponent<citadel::engine::AudioSource>();
        source->SetClip(clip);
        source->SetLoop(true);
        source->Play();
        Record(file, 20, 1.0f / 30);
        // Each run gets a fresh source that starts at the clip's beginning. Left alive, the first
        // would sound in the second file as well.
        citadel::engine::GameObject::DestroyNow(source->gameObject());
    }
    // Two silent files would also be equal, so the tone must be shown to be there.
    EXPECT_GT(citadel::testing::Peak(citadel::testing::ReadSound(files[0]).samples), 0.9);
    EXPECT_EQ(dir.Read("a.wav"), dir.Read("b.wav"));
    // Twenty frames of 1/30 s at 1600 samples each make 32000, which is 0.667 s at 48000.
    EXPECT_TRUE(log.Contains("audio: wrote 32000 sample frames (0.667 s) to \"" + files[0] + "\""));
}

TEST_F(AudioOutputTest, WithoutAFileTheMixGoesToTheDefaultDeviceOrNowhereAndTheLogSaysWhich) {
    ::setenv("ALSOFT_DRIVERS", "none", 1);  // no sound hardware, as on a build machine
    std::string error;
    // A missing device is not an error: Start succeeds and the target says None.
    ASSERT_TRUE(AudioOutput::Start(std::nullopt, &error)) << error;
    EXPECT_EQ(AudioOutput::target(), AudioOutput::Target::None);
    EXPECT_TRUE(log.Contains("audio: no playback device, the mix goes nowhere"));
    driver.RunDeterministic(3, 0.1f);  // frames run the same
}

TEST_F(AudioOutputTest, AFileThatCannotBeWrittenIsAnErrorAndNothingRuns) {
    std::string error;
    // The parent folders do not exist, and Start is expected to report that rather than create
    // them.
    EXPECT_FALSE(AudioOutput::Start(dir / "missing/folder/out.wav", &error));
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
    EXPECT_EQ(AudioOutput::target(), AudioOutput::Target::None);
}

}  // namespace

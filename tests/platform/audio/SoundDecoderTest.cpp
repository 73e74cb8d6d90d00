// Decoding real sound files made by sox and oggenc.
#include <gtest/gtest.h>

#include "platform/audio/SoundDecoder.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

namespace {

using citadel::audio::DecodeSound;
using citadel::testing::Tone;

// The sound files are made on the spot by external tools, so the decoder is measured against
// encoders it shares no code with.
class SoundDecoderTest : public ::testing::Test {
protected:
    // Skipping in SetUp keeps the test body from running, so a machine without the tools reports
    // skips and not failures.
    void SetUp() override {
        if (!citadel::testing::HaveTool("sox") || !citadel::testing::HaveTool("oggenc"))
            GTEST_SKIP() << "sox and oggenc are needed (scripts/install-deps.sh)";
    }
    citadel::testing::TempDir dir;
};

struct Case {
    const char* file;
    // Frequency in Hz, amplitude, seconds, sample rate and channels, in that order.
    Tone tone;
    // Bounds the error of the peak only; length and pitch are held to the same limits for every
    // format.
    double peakTolerance;  // Vorbis is lossy
};

TEST_F(SoundDecoderTest, ReadsWavFlacAndOggVorbisWithTheirShapeLevelAndPitch) {
    const Case cases[] = {
        {"mono.wav", {440, 0.5, 0.25, 48000, 1}, 0.001},
        {"stereo.wav", {1000, 0.3, 0.2, 44100, 2}, 0.001},
        {"tone.flac", {300, 0.7, 0.3, 22050, 1}, 0.001},
        {"tone.ogg", {440, 0.5, 0.5, 44100, 1}, 0.03},
        {"stereo.ogg", {660, 0.4, 0.4, 48000, 2}, 0.03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir / c.file;
        ASSERT_TRUE(citadel::testing::MakeTone(path, c.tone));
        std::string error;
        // The decoder receives the file's bytes, not its path; the second argument becomes the
        // clip's name.
        const auto clip = DecodeSound(dir.Read(c.file), c.file, &error);
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_EQ(clip->name(), c.file);
        EXPECT_EQ(clip->channels(), c.tone.channels);
        EXPECT_EQ(clip->frequency(), c.tone.rate);
        // Adding 0.5 rounds to the nearest frame, so a product such as 0.3 × 22050 still gives
        // 6615 if it comes out a hair low. The Ogg files must match as well: the codec may alter
        // levels but not the length.
        EXPECT_EQ(clip->frames(), static_cast<std::int64_t>(c.tone.seconds * c.tone.rate + 0.5));
        EXPECT_NEAR(clip->length(), c.tone.seconds, 1e-3);
        citadel::testing::Recording samples{clip->channels(), clip->frequency(), clip->samples()};
        // Channels are measured one by one, so a silent or badly interleaved second channel cannot
        // hide behind the first.
        for (int channel = 0; channel < clip->channels(); ++channel) {
            const auto one = samples.Channel(channel);
            EXPECT_NEAR(citadel::testing::Peak(one), c.tone.amplitude, c.peakTolerance);
            // A wrongly reported sample rate would shift the measured pitch, so this also ties the
            // rate to the samples.
            EXPECT_NEAR(citadel::testing::Frequency(one, clip->frequency()), c.tone.frequency, 0.5);
        }
    }
}

TEST_F(SoundDecoderTest, RefusesWhatIsNotAPlayableSound) {
    // A well-formed file that is refused only for its channel count.
    ASSERT_TRUE(citadel::testing::MakeTone(dir / "six.wav", {440, 0.5, 0.1, 48000, 6}));
    // Each reason is a fragment the error must contain. The bare header is built with an explicit
    // length of 16, because its zero bytes would otherwise end the string early. The Ogg case
    // expects different wording, since its first four bytes mark it as Ogg.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"six channels", dir.Read("six.wav"), "6 channels"},
        {"nothing", "", "not a readable sound file"},
        {"text", "this is not a sound at all, only words", "not a readable sound file"},
        {"a RIFF header alone", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16), "not a readable sound file"},
        {"an Ogg page of noise", "OggS" + std::string(60, '\x5a'), "Ogg Vorbis"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // Refusal means a null clip together with a filled error, never an exception.
        EXPECT_EQ(DecodeSound(c.bytes, "x", &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace

/*
 * Checks the voice path from captured sound to AMR bytes and back, along with the child programs
 * that produce test speech. Samples are 16-bit at 8 kHz throughout, so sizes convert directly to
 * seconds. Decoded sound is compared by length and loudness instead of sample by sample, since the
 * codec is lossy. Tests that need espeak-ng or sox skip themselves where those are missing, while
 * the tone and damage tests make their own input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/voice/AmrFile.h"
#include "platform/voice/ChildProgram.h"
#include "platform/voice/VoiceInput.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

namespace citadel::voice {
namespace {

// Root mean square, used as a measure of loudness. The sum is kept in double because squares of
// 16-bit samples soon overflow an int, and empty input gives 0 instead of a division by zero.
double Rms(const std::vector<std::int16_t>& pcm) {
    double sum = 0;
    for (auto s : pcm) sum += static_cast<double>(s) * s;
    return pcm.empty() ? 0 : std::sqrt(sum / static_cast<double>(pcm.size()));
}

// A spoken phrase, made by espeak-ng and brought to 8 kHz by sox.
std::optional<std::vector<std::int16_t>> SpokenPhrase(const std::string& folder) {
    std::string wav = folder + "/phrase.wav";
    std::string eight = folder + "/phrase8k.wav";
    if (RunProgram({"espeak-ng", "-w", wav, "we need more gold and soldiers"}).exitCode != 0) return std::nullopt;
    // Sox makes the file mono, 16-bit and 8 kHz. A failed step returns nullopt, so the caller's
    // assertion stops there.
    if (RunProgram({"sox", wav, "-r", "8000", "-c", "1", "-b", "16", eight}).exitCode != 0) return std::nullopt;
    RecordingSource source;
    source.kind = RecordingSource::Kind::WavFile;
    source.wavPath = eight;
    return CaptureRecording(source);
}

TEST(AmrFile, SpeechSurvivesTheRoundTripWithItsLengthAndLoudness) {
    if (!testing::HaveTool("espeak-ng") || !testing::HaveTool("sox")) GTEST_SKIP() << "espeak-ng or sox missing";
    testing::TempDir dir;
    auto pcm = SpokenPhrase(dir.str());
    ASSERT_TRUE(pcm.has_value());
    // More than one second of speech, so the size and loudness checks below have enough to
    // measure.
    ASSERT_GT(pcm->size(), 8000u);

    std::string file = EncodeAmr(*pcm);
    ASSERT_EQ(file.substr(0, 6), "#!AMR\n");
    // 12.2 kbit/s: 32 bytes a frame, far below the 320 bytes of raw PCM.
    EXPECT_LT(file.size(), pcm->size() * 2 / 8);

    auto decoded = DecodeAmr(file);
    ASSERT_TRUE(decoded.has_value());
    double seconds = static_cast<double>(pcm->size()) / kVoiceRate;
    // A frame lasts 20 ms, and a last frame that is partly filled is padded to full length, so the
    // result may be longer by almost that much.
    EXPECT_NEAR(static_cast<double>(decoded->size()) / kVoiceRate, seconds, 0.021);
    EXPECT_NEAR(*AmrSeconds(file), seconds, 0.021);
    EXPECT_NEAR(Rms(*decoded) / Rms(*pcm), 1.0, 0.35);
}

TEST(AmrFile, EveryRateDecodesToTheSameLength) {
    // 8000 samples are exactly 50 frames of 160, so no padding blurs the length check.
    std::vector<std::int16_t> tone(8000);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>(8000 * std::sin(0.3 * static_cast<double>(i)));
    for (int rate = 0; rate <= 7; ++rate) {
        auto decoded = DecodeAmr(EncodeAmr(tone, static_cast<AmrRate>(rate)));
        ASSERT_TRUE(decoded.has_value()) << rate;
        EXPECT_EQ(decoded->size(), 8000u) << rate;
        // A sine of amplitude 8000 has an RMS near 5657. The low bar leaves room for the coarser
        // rates but still catches silence.
        EXPECT_GT(Rms(*decoded), 1000) << rate;
    }
}

TEST(AmrFile, DamagedFilesAreRefused) {
    std::string good = EncodeAmr(std::vector<std::int16_t>(800, 100));
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string reservedType = good;
    // Byte 6 is the first frame's header, right after the six-byte file header. The frame type
    // sits in the bits from 3 up, hence the shift.
    reservedType[6] = static_cast<char>(10 << 3);
    const Case cases[] = {
        {"no header", good.substr(6)},
        {"wrong header", "#!AMR-WB\n" + good.substr(6)},
        {"cut inside a frame", good.substr(0, good.size() - 3)},
        {"reserved frame type", reservedType},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(DecodeAmr(c.bytes).has_value()) << c.what;
        // The duration must be refused as well, so a damaged file cannot report a length that it
        // fails to decode to.
        EXPECT_FALSE(AmrSeconds(c.bytes).has_value()) << c.what;
    }
    // A header with no frames is a valid, empty recording, unlike the cases above.
    EXPECT_EQ(DecodeAmr(std::string(kAmrHeader))->size(), 0u);
}

TEST(VoiceInput, SynthesisedSpeechArrivesAtEightKilohertz) {
    if (!testing::HaveTool("espeak-ng")) GTEST_SKIP() << "espeak-ng missing";
    auto source = ParseRecordingSource("speech:hello there");
    ASSERT_TRUE(source.has_value());
    auto pcm = CaptureRecording(*source);
    ASSERT_TRUE(pcm.has_value());
    // The bounds are half a second and four seconds at 8 kHz. Speech left at a much higher rate
    // would have more samples.
    EXPECT_GT(pcm->size(), 4000u);
    EXPECT_LT(pcm->size(), 8000u * 4);
    EXPECT_GT(Rms(*pcm), 300);
}

TEST(VoiceInput, SettingsNameAWavFileOrAPhrase) {
    EXPECT_EQ(ParseRecordingSource("wav:in/a.wav")->wavPath, "in/a.wav");
    EXPECT_EQ(ParseRecordingSource("speech:go north")->phrase, "go north");
    // A known prefix with nothing after it is refused, just like an unknown setting.
    EXPECT_FALSE(ParseRecordingSource("wav:").has_value());
    EXPECT_FALSE(ParseRecordingSource("microphone").has_value());
    std::string error;
    RecordingSource missing;
    missing.kind = RecordingSource::Kind::WavFile;
    missing.wavPath = "no/such/file.wav";
    EXPECT_FALSE(CaptureRecording(missing, &error).has_value());
    EXPECT_FALSE(error.empty());
}

TEST(ChildProgram, ArgumentsReachTheProgramUnread) {
    // printf repeats its format for each further argument, so the bars show where one ends. A
    // shell would have run the $(echo x) part and split at the semicolon.
    auto result = RunProgram({"printf", "%s|", "a b", "$(echo x);"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "a b|$(echo x);|");
    auto echoed = RunProgram({"cat"}, "piped in");
    EXPECT_EQ(echoed.output, "piped in");
}

TEST(ChildProgram, AProgramPastItsTimeIsKilled) {
    ProgramRun run{{"sleep", "5"}, "", std::chrono::milliseconds(100)};
    auto result = RunProgram(run);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.exitCode, -1);
    // A program that cannot be started also gives -1, so timedOut is what tells a killed program
    // from this case.
    EXPECT_EQ(RunProgram({"no-such-program-here"}).exitCode, -1);
}

}  // namespace
}  // namespace citadel::voice

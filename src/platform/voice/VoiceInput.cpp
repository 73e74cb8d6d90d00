/*
 * Turns a recording setting into 8 kHz mono 16-bit samples. ParseRecordingSource builds the
 * source, and CaptureRecording sends it to a file read or to an espeak-ng child process. Both
 * paths yield encoded bytes that share one decoder and then ToVoicePcm; a blank phrase skips all
 * of that. Capture failures come back as nullopt, and `error` may be null, so it is tested before
 * each write here.
 */
#include "platform/voice/VoiceInput.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/audio/SoundDecoder.h"
#include "platform/voice/AmrFile.h"
#include "platform/voice/ChildProgram.h"

namespace citadel::voice {
namespace {

// Recordings are voice messages: a minute is plenty, and it bounds what a
// WAV file or the synthesiser can make us hold.
constexpr std::size_t kMaxInputBytes = std::size_t{64} << 20;

std::optional<std::vector<std::int16_t>> DecodeToVoice(std::string_view bytes, const std::string& name,
                                                       std::string* error) {
    auto clip = audio::DecodeSound(bytes, name, error);
    if (!clip) return std::nullopt;
    return ToVoicePcm(*clip);
}

std::optional<std::vector<std::int16_t>> ReadWav(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // Inserting a stream buffer that yields no characters sets the fail bit, so an empty file is
    // reported as unreadable too.
    if (!in || !(bytes << in.rdbuf())) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    std::string data = bytes.str();
    if (data.size() > kMaxInputBytes) {
        if (error) *error = "recording input too large";
        return std::nullopt;
    }
    return DecodeToVoice(data, path, error);
}

std::optional<std::vector<std::int16_t>> Synthesise(const RecordingSource& source, std::string* error) {
    // Nothing to say is a moment of silence, not a failure.
    if (source.phrase.find_first_not_of(" \t\r\n") == std::string::npos) {
        return std::vector<std::int16_t>(kSamplesPerFrame, 0);
    }
    // The phrase travels on standard input, never as an argument, so no text
    // can be read as an option.
    ProgramRun run;
    run.argv = {"espeak-ng", "--stdout", "-v", source.speechVoice, "-s", std::to_string(source.wordsPerMinute)};
    run.input = source.phrase;
    run.maxOutput = kMaxInputBytes;
    ProgramResult result = RunProgram(run);
    // An exit code of 0 with no output is still a failure; timedOut only chooses the message.
    if (result.exitCode != 0 || result.output.empty()) {
        if (error) *error = result.timedOut ? "speech synthesis timed out" : "speech synthesis failed";
        return std::nullopt;
    }
    return DecodeToVoice(result.output, "speech", error);
}

}  // namespace

std::optional<RecordingSource> ParseRecordingSource(std::string_view setting) {
    RecordingSource source;
    if (setting.starts_with("wav:")) {
        source.kind = RecordingSource::Kind::WavFile;
        source.wavPath = std::string(setting.substr(4));
        // An empty path is refused, while an empty phrase below is accepted and becomes silence in
        // Synthesise.
        if (source.wavPath.empty()) return std::nullopt;
        return source;
    }
    if (setting.starts_with("speech:")) {
        source.kind = RecordingSource::Kind::Speech;
        source.phrase = std::string(setting.substr(7));
        return source;
    }
    return std::nullopt;
}

std::vector<std::int16_t> ToVoicePcm(const engine::SoundClip& clip) {
    const auto& samples = clip.samples();
    const int channels = clip.channels();
    const auto frames = static_cast<std::size_t>(clip.frames());
    std::vector<float> mono(frames);
    // Samples are interleaved: with 2 channels, frame 3 is samples 6 and 7, and their mean is
    // kept.
    for (std::size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) sum += samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
        mono[f] = sum / static_cast<float>(channels);
    }
    // Each output sample averages the input samples of its own span: a box
    // filter, enough to keep speech above 4 kHz from folding down.
    const double step = static_cast<double>(clip.frequency()) / kVoiceRate;
    // Rounding down drops a last partial span, so every output sample starts inside the input; a
    // clip shorter than one step gives an empty result.
    const auto outFrames = static_cast<std::size_t>(static_cast<double>(frames) / step);
    std::vector<std::int16_t> out(outFrames);
    for (std::size_t i = 0; i < outFrames; ++i) {
        auto from = static_cast<std::size_t>(static_cast<double>(i) * step);
        // At 44100 Hz the step is 5.5125, so output 1 averages inputs 5 to 10. Below 8 kHz a span
        // can be empty, and from + 1 keeps one sample in it: at 4000 Hz outputs 0 and 1 both take
        // input 0, and the division below never sees zero.
        auto to = std::max(from + 1, std::min(frames, static_cast<std::size_t>(static_cast<double>(i + 1) * step)));
        double sum = 0;
        for (std::size_t j = from; j < to; ++j) sum += static_cast<double>(mono[j]);
        double value = std::clamp(sum / static_cast<double>(to - from), -1.0, 1.0);
        // Scaling by 32767 keeps both ends in range: 1.0 gives 32767 and -1.0 gives -32767.
        out[i] = static_cast<std::int16_t>(std::lround(value * 32767.0));
    }
    return out;
}

std::optional<std::vector<std::int16_t>> CaptureRecording(const RecordingSource& source, std::string* error) {
    if (source.kind == RecordingSource::Kind::WavFile) return ReadWav(source.wavPath, error);
    return Synthesise(source, error);
}

}  // namespace citadel::voice

/*
 * Makes test tones through command-line tools and measures recordings. `MakeTone` builds shell
 * commands and judges them by exit status. `ReadSound` loads a file into interleaved floats, from
 * which `Recording::Channel` takes one channel, ready for `Rms`, `Peak` and `Frequency`.
 */
#include "support/SoundFiles.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace citadel::testing {
namespace {

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

bool HaveTool(const std::string& tool) { return Shell("command -v " + tool) == 0; }

bool MakeTone(const std::string& path, const Tone& tone) {
    // sox -n [format of the output] output synth ...: no dither, so the
    // samples are the sine's own.
    const std::string format = "sox -D -n -r " + std::to_string(tone.rate) + " -c " + std::to_string(tone.channels) + " -b 16 ";
    // to_string prints six decimals, so the default tone gives " synth 0.500000 sine 440.000000
    // vol 0.500000".
    const std::string synth = " synth " + std::to_string(tone.seconds) + " sine " + std::to_string(tone.frequency) +
                              " vol " + std::to_string(tone.amplitude);
    const std::filesystem::path target(path);
    std::error_code ec;
    // A failure here is not reported by itself: sox then cannot write its output and the result is
    // false.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    if (target.extension() == ".ogg") {
        const std::string wav = path + ".source.wav";
        const bool ok = Shell(format + Quoted(wav) + synth) == 0 &&
                        Shell("oggenc -Q -q 8 -o " + Quoted(path) + " " + Quoted(wav)) == 0;
        std::filesystem::remove(wav);
        return ok;
    }
    return Shell(format + Quoted(path) + synth) == 0;
}

std::vector<float> Recording::Channel(int channel, long from, long to) const {
    // A negative `to`, or one past the end, means up to the last frame.
    if (to < 0 || to > frames()) to = frames();
    std::vector<float> out;
    // In stereo, channel 1 of frame 3 is sample 3 * 2 + 1 = 7.
    for (long i = std::max(0L, from); i < to; ++i) out.push_back(samples[static_cast<std::size_t>(i * channels + channel)]);
    return out;
}

Recording ReadSound(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    Recording r;
    if (!file) return r;
    r.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(file, r.samples.data(), info.frames);
    sf_close(file);
    // Drops the tail when fewer frames were decoded than the header announced.
    r.samples.resize(static_cast<std::size_t>(got * info.channels));
    r.channels = info.channels;
    r.rate = info.samplerate;
    return r;
}

double Rms(const std::vector<float>& samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(s) * static_cast<double>(s);
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double Peak(const std::vector<float>& samples) {
    double peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(static_cast<double>(s)));
    return peak;
}

double Frequency(const std::vector<float>& samples, int rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double a = samples[i - 1], b = samples[i];
        // Pairing < with >= counts a sample of exactly 0 once: -0.2, 0, 0.3 crosses only at the
        // first pair.
        if (a < 0 && b >= 0) {
            // Linear interpolation: -0.1 at index 9 and 0.3 at index 10 put the crossing at 9.25.
            const double at = static_cast<double>(i - 1) + (-a / (b - a));
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    // n crossings enclose n - 1 periods: 3 crossings from 10 to 210 at rate 48000 give 2 * 48000 /
    // 200 = 480.
    return (crossings - 1) * rate / (last - first);
}

}  // namespace citadel::testing

// AMR-NB encoding and decoding of 10 s of voice-like sound (8 kHz mono,
// 12.2 kbit/s) as real-time factors: seconds of sound handled per second.
// The baseline copies the same samples into a file's bytes, as writing the
// message uncompressed would: the cost of touching them once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "platform/voice/AmrFile.h"

namespace {

using namespace citadel::voice;

constexpr double kSeconds = 10;

// Voiced sound: a 140 Hz pitch with falling harmonics, its loudness moving
// at syllable rate, under a little noise.
const std::vector<std::int16_t>& Speechlike() {
    static const std::vector<std::int16_t> pcm = [] {
        std::vector<std::int16_t> out(static_cast<std::size_t>(kSeconds * kVoiceRate));
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0, 300);
        for (std::size_t i = 0; i < out.size(); ++i) {
            double t = static_cast<double>(i) / kVoiceRate;
            double sum = 0;
            for (int h = 1; h <= 12; ++h) sum += std::sin(2 * std::numbers::pi * 140 * h * t) / h;
            double loudness = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4 * t);
            out[i] = static_cast<std::int16_t>(std::clamp(5000 * loudness * sum + noise(random), -32767.0, 32767.0));
        }
        return out;
    }();
    return pcm;
}

const std::string& Encoded() {
    static const std::string file = EncodeAmr(Speechlike());
    return file;
}

void RealTimeFactor(benchmark::State& state) {
    state.counters["realtime_factor"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AmrEncodeTenSeconds(benchmark::State& state) {
    const auto& pcm = Speechlike();
    for (auto _ : state) benchmark::DoNotOptimize(EncodeAmr(pcm));
    RealTimeFactor(state);
}
BENCHMARK(BM_AmrEncodeTenSeconds)->Unit(benchmark::kMillisecond);

void BM_AmrDecodeTenSeconds(benchmark::State& state) {
    const auto& file = Encoded();
    for (auto _ : state) benchmark::DoNotOptimize(DecodeAmr(file));
    RealTimeFactor(state);
}
BENCHMARK(BM_AmrDecodeTenSeconds)->Unit(benchmark::kMillisecond);

void BM_PcmCopyTenSeconds(benchmark::State& state) {
    const auto& pcm = Speechlike();
    for (auto _ : state) {
        std::string bytes(pcm.size() * sizeof(std::int16_t), '\0');
        std::memcpy(bytes.data(), pcm.data(), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    RealTimeFactor(state);
}
BENCHMARK(BM_PcmCopyTenSeconds)->Unit(benchmark::kMicrosecond);

}  // namespace

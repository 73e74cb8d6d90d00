// Mixing 32 playing sources (half unpanned, half placed in space with
// linear attenuation) for 10 s of 48 kHz stereo through the loopback
// device, in frames of 1/60 s with a Sync each frame, as a real-time factor.
// The baseline sums the same 32 clips with their gains into a stereo buffer
// by a plain loop: the cost of touching the same samples once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/SoundMixer.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Engine.h"

namespace {

using citadel::audio::SoundMixer;
using citadel::engine::AudioSource;
using citadel::engine::GameObject;
using citadel::engine::SoundClip;
using citadel::engine::SoundClipPtr;

// The frame arithmetic is exact: 48000 / 60 gives 800 samples per channel, and 600 such frames
// make 480 000, which is ten seconds at this rate. A rate not divisible by 60 would be truncated
// here and the run would come out short.
constexpr int kRate = 48000;
constexpr int kSources = 32;
constexpr double kSeconds = 10;
constexpr int kFrameSamples = kRate / 60;
constexpr int kFrames = static_cast<int>(kSeconds * 60);

// Builds one second of a mono sine. The frequency is a whole number of hertz (220 for index 0,
// 1367 for index 31), so the clip holds whole cycles and its end joins its start without a jump
// when looped.
SoundClipPtr Tone(int index) {
    std::vector<float> samples(kRate);
    const double frequency = 220.0 + 37.0 * index;
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.05 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / kRate));
    return std::make_shared<SoundClip>("tone", 1, kRate, std::move(samples));
}

// The mixer is opened by its member initializer, before the constructor body resets the engine and
// creates the sources. On destruction the engine is reset first, while the mixer and the clips
// still exist, because members are destroyed after the destructor body.
struct Scene {
    std::vector<SoundClipPtr> clips;
    std::unique_ptr<SoundMixer> mixer = SoundMixer::OpenLoopback(kRate);

    Scene() {
        citadel::engine::ResetEngine();
        for (int i = 0; i < kSources; ++i) {
            clips.push_back(Tone(i));
            auto* source = GameObject::Create("source")->AddComponent<AudioSource>();
            source->SetClip(clips.back());
            // A clip lasts one second and a run ten, so without looping the sources would run out
            // of samples early.
            source->SetLoop(true);
            source->SetVolume(0.8f);
            if (i % 2 == 1) {
                source->SetSpatial(true);
                source->SetAttenuation(AudioSource::Attenuation::Linear);
                source->SetFarDistance(100);
                // Odd indices spread x from -15 to 15 and z from 1 to 31. The farthest, index 31,
                // lies about 34 units from the origin, well inside the far distance of 100.
                source->transform()->SetPosition({static_cast<float>(i - 16), 0, static_cast<float>(i)});
            }
            source->Play();
        }
    }
    ~Scene() { citadel::engine::ResetEngine(); }
};

// Built on the first call and then shared, so sources play on from one run to the next instead of
// restarting.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

void MixTenSeconds(std::vector<float>& out) {
    SoundMixer& mixer = *TheScene().mixer;
    for (int f = 0; f < kFrames; ++f) {
        mixer.Sync();
        mixer.Render(out.data(), kFrameSamples);
    }
    benchmark::DoNotOptimize(out.data());
}

// The plain sum of the same clips for the same number of samples.
void SumTenSeconds(std::vector<float>& out) {
    const auto& clips = TheScene().clips;
    for (int f = 0; f < kFrames; ++f) {
        std::fill(out.begin(), out.end(), 0.0f);
        // Wraps every 60 frames: frame 59 starts at 47 200 and ends at 48 000, exactly the clip's
        // length, and frame 60 starts again at 0.
        const std::size_t offset = static_cast<std::size_t>(f % 60) * kFrameSamples;
        for (const auto& clip : clips) {
            const float* in = clip->samples().data() + offset;
            for (int i = 0; i < kFrameSamples; ++i) {
                // Each mono sample goes to both interleaved channels, with the same 0.8 as the
                // sources' volume.
                out[2 * static_cast<std::size_t>(i)] += 0.8f * in[i];
                out[2 * static_cast<std::size_t>(i) + 1] += 0.8f * in[i];
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Mix32SourcesTenSecondsThroughLoopback(benchmark::State& state) {
    std::vector<float> out(kFrameSamples * SoundMixer::kChannels);
    for (auto _ : state) MixTenSeconds(out);
    // The rate flag divides the seconds of audio by the measured time: ten seconds mixed in 20 ms
    // would show as 500.
    state.counters["realtime_factor"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix32SourcesTenSecondsThroughLoopback)->Unit(benchmark::kMillisecond);

void BM_PlainSum32ClipsTenSeconds(benchmark::State& state) {
    std::vector<float> out(kFrameSamples * SoundMixer::kChannels);
    for (auto _ : state) SumTenSeconds(out);
    state.counters["realtime_factor"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainSum32ClipsTenSeconds)->Unit(benchmark::kMillisecond);

void BM_MixVersusPlainSum(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    std::vector<float> out(kFrameSamples * SoundMixer::kChannels);
    Clock::duration mix{};
    Clock::duration sum{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        MixTenSeconds(out);
        const auto t1 = Clock::now();
        SumTenSeconds(out);
        // t1 both ends the mix and starts the sum, so the two alternate within each iteration, and
        // the ratio below compares their accumulated totals.
        mix += t1 - t0;
        sum += Clock::now() - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["mix_realtime_factor"] = kSeconds * n / std::chrono::duration<double>(mix).count();
    state.counters["sum_realtime_factor"] = kSeconds * n / std::chrono::duration<double>(sum).count();
    state.counters["mix_over_sum"] = std::chrono::duration<double>(mix).count() / std::chrono::duration<double>(sum).count();
}
BENCHMARK(BM_MixVersusPlainSum)->Unit(benchmark::kMillisecond);

}  // namespace

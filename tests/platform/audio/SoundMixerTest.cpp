// The mixer through OpenAL Soft's loopback device: what sources do is what
// comes out, sample for sample where nothing is placed in space.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "platform/audio/SoundMixer.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Camera.h"
#include "platform/engine/EngineFixture.h"
#include "support/SoundFiles.h"

namespace {

using citadel::audio::SoundMixer;
using citadel::engine::AudioSource;
using citadel::engine::GameObject;
using citadel::engine::SoundClip;
using citadel::engine::SoundClipPtr;
using citadel::engine::Vector3;
using citadel::testing::Recording;

constexpr int kRate = 48000;
// Has to equal kRate times the 0.01 s given to RunFrame. Otherwise engine time and mixed time
// drift apart, and the checks on positions and clip ends no longer hold.
constexpr int kFrameSamples = 480;  // frames of 10 ms

// `seconds` of a sine per channel (channel c at frequency × (c + 1)).
SoundClipPtr Sine(double frequency, double amplitude, double seconds, int channels = 1) {
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    // Samples are interleaved. Giving each channel its own pitch means that swapped or merged
    // channels show up as a deviation.
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = static_cast<float>(
                amplitude * std::sin(2 * std::numbers::pi * frequency * (c + 1) * static_cast<double>(i) / kRate));
    return std::make_shared<SoundClip>("sine", channels, kRate, std::move(samples));
}

// Steps the engine and the mixer by hand, so no sound hardware or real time is involved and every
// sample can be predicted.
class SoundMixerTest : public citadel::testing::EngineTest {
protected:
    void SetUp() override {
        std::string error;
        mixer = SoundMixer::OpenLoopback(kRate, &error);
        ASSERT_NE(mixer, nullptr) << error;
        driver.RunFrame(0.01f);
    }

    // Every call makes a new game object, which owns the returned source. The pointer dies with
    // that object, and nothing sounds until Play is called.
    AudioSource* Source(const SoundClipPtr& clip, float volume = 1.0f) {
        auto* source = GameObject::Create("source")->AddComponent<AudioSource>();
        source->SetClip(clip);
        source->SetVolume(volume);
        return source;
    }

    // Mixes the current frame, then runs the next; `frames` times.
    Recording Mix(int frames) {
        Recording r{SoundMixer::kChannels, kRate, {}};
        std::vector<float> block(kFrameSamples * SoundMixer::kChannels);
        for (int i = 0; i < frames; ++i) {
            // Sync comes before Render so that whatever a test has just changed is heard in the
            // very next block. The engine frame runs last, which moves its clock past the 10 ms
            // just mixed. Mix(n) therefore returns n × 480 samples per channel.
            mixer->Sync();
            mixer->Render(block.data(), kFrameSamples);
            r.samples.insert(r.samples.end(), block.begin(), block.end());
            driver.RunFrame(0.01f);
        }
        return r;
    }

    // The largest difference between `channel` of `mixed` and `expected(i)`.
    static double Deviation(const Recording& mixed, int channel, const std::function<double(long)>& expected) {
        double worst = 0;
        const auto got = mixed.Channel(channel);
        for (std::size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(got[i]) - expected(static_cast<long>(i))));
        return worst;
    }

    // Past the clip's end the answer is silence, so comparing a longer recording also checks that
    // nothing follows. A mono clip gives the same sample for both outputs; in a stereo clip, frame
    // 10 of channel 1 is sample 21.
    static double At(const SoundClipPtr& clip, long frame, int channel) {
        const long frames = static_cast<long>(clip->frames());
        if (frame >= frames) return 0;
        return clip->samples()[static_cast<std::size_t>(frame * clip->channels() + (clip->channels() == 2 ? channel : 0))];
    }

    std::unique_ptr<SoundMixer> mixer;
};

TEST_F(SoundMixerTest, AnUnpannedSourceCarriesItsClipSampleForSampleAtItsVolumeOnBothChannels) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const auto clip = Sine(440, 0.5, 0.1, channels);
        AudioSource* source = Source(clip, 0.6f);
        source->Play();
        // Eight blocks are 3840 frames of a 4800-frame clip, so its end is not reached here.
        const Recording mixed = Mix(8);
        for (int c = 0; c < 2; ++c)
            EXPECT_LT(Deviation(mixed, c, [&](long i) { return 0.6 * At(clip, i, c); }), 1e-6);
        // Otherwise the mono source would be added to the stereo round.
        GameObject::DestroyNow(source->gameObject());
    }
}

TEST_F(SoundMixerTest, AClipEndsAfterItsLengthUnlessItLoops) {
    const auto clip = Sine(440, 0.5, 0.05);  // five frames
    AudioSource* once = Source(clip);
    once->Play();
    const Recording first = Mix(8);
    // The clip fills 2400 of the 3840 frames; the remaining 1440 must be silent.
    EXPECT_LT(Deviation(first, 0, [&](long i) { return At(clip, i, 0); }), 1e-6);
    EXPECT_FALSE(once->isPlaying());

    once->SetLoop(true);
    once->Play();
    const Recording looped = Mix(12);
    // Twelve blocks are 5760 frames, or 2.4 passes, so the recording crosses the seam twice and
    // any gap or repeated sample there would show. It also proves that Play after the end starts
    // again from the first sample.
    EXPECT_LT(Deviation(looped, 0, [&](long i) { return At(clip, i % 2400, 0); }), 1e-6);
    EXPECT_TRUE(once->isPlaying());
}

TEST_F(SoundMixerTest, AMutedSourcePlaysOnSilently) {
    AudioSource* source = Source(Sine(440, 0.5, 1.0));
    source->SetMute(true);
    source->Play();
    const Recording mixed = Mix(4);
    // Exactly zero, not merely quiet, while the source still counts as playing.
    EXPECT_EQ(citadel::testing::Peak(mixed.samples), 0.0);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(SoundMixerTest, AOneShotSoundsBesideTheClipAtItsShareOfTheVolumeAndEndsByItself) {
    const auto music = Sine(440, 0.3, 1.0);
    const auto click = Sine(1000, 0.4, 0.02);
    AudioSource* source = Source(music, 0.5f);
    source->Play();
    source->PlayOnce(click, 0.5f);
    const Recording mixed = Mix(4);
    // The one-shot's share multiplies the source's volume: 0.5 × 0.5 = 0.25. The click lasts 960
    // frames, two of the four blocks, after which only the music remains.
    EXPECT_LT(Deviation(mixed, 1, [&](long i) { return 0.5 * At(music, i, 0) + 0.25 * At(click, i, 0); }), 1e-6);
    EXPECT_TRUE(source->shots().empty());
    // The one voice left belongs to the music; the finished click has released its own.
    EXPECT_EQ(mixer->voiceCount(), 1u);
}

TEST_F(SoundMixerTest, StopSilencesAndResumeGoesOnWherePauseHeld) {
    const auto clip = Sine(440, 0.5, 1.0);
    AudioSource* source = Source(clip);
    source->Play();
    Mix(3);
    source->Pause();
    const Recording paused = Mix(2);
    EXPECT_EQ(citadel::testing::Peak(paused.samples), 0.0);
    // Three blocks of 10 ms were played before the pause, and the two paused blocks must not move
    // the position.
    EXPECT_NEAR(source->time(), 0.03, 1e-6);
    source->Resume();
    const Recording resumed = Mix(2);
    // Playback goes on at frame 1440, the first one not yet heard, so nothing is skipped or
    // repeated.
    EXPECT_LT(Deviation(resumed, 0, [&](long i) { return At(clip, 3 * kFrameSamples + i, 0); }), 1e-6);
    source->Stop();
    EXPECT_EQ(citadel::testing::Peak(Mix(2).samples), 0.0);
    EXPECT_FALSE(source->isPlaying());
}

// Level of a spatial source straight ahead of the listener (at the origin,
// facing +z), against the same source at its near distance.
class SpatialTest : public SoundMixerTest {
protected:
    // Gives the left channel's RMS level for one distance. The source is destroyed before
    // returning, so later measurements are not summed with it.
    double LevelAt(AudioSource::Attenuation attenuation, float distance) {
        AudioSource* source = Source(Sine(440, 0.5, 1.0));
        source->SetSpatial(true);
        source->SetAttenuation(attenuation);
        source->SetNearDistance(2);
        source->SetFarDistance(10);
        source->transform()->SetPosition(Vector3(0, 0, distance));
        source->Play();
        const Recording mixed = Mix(6);
        GameObject::DestroyNow(source->gameObject());
        return citadel::testing::Rms(mixed.Channel(0, kFrameSamples));
    }
};

TEST_F(SpatialTest, DistanceFadesBySourceAttenuation) {
    using A = AudioSource::Attenuation;
    // Distance 2 is the near distance, where nothing has faded yet. Dividing by this level cancels
    // the clip's loudness and the panning, leaving only the attenuation.
    const double full = LevelAt(A::Linear, 2);
    // Guards the division below against a silent reference.
    ASSERT_GT(full, 0.1);
    const struct {
        A attenuation;
        float distance;
        double share;
    } cases[] = {
        {A::Linear, 1, 1.0},  {A::Linear, 6, 0.5},  {A::Linear, 8, 0.25}, {A::Linear, 10, 0.0},
        {A::Linear, 14, 0.0}, {A::Inverse, 4, 0.5}, {A::Inverse, 8, 0.25}, {A::None, 9, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.attenuation) << " at " << c.distance);
        EXPECT_NEAR(LevelAt(c.attenuation, c.distance) / full, c.share, 0.01);
    }
}

TEST_F(SpatialTest, ASourceToTheRightIsLouderOnTheRightUntilTheListenerTurnsAround) {
    auto* ear = GameObject::Create("ear");
    mixer->SetListener(ear->transform());
    AudioSource* source = Source(Sine(440, 0.5, 2.0));
    source->SetSpatial(true);
    // Without attenuation, any difference between the channels comes from direction alone.
    source->SetAttenuation(AudioSource::Attenuation::None);
    source->transform()->SetPosition(Vector3(5, 0, 0));
    source->Play();
    const Recording facing = Mix(4);
    EXPECT_GT(citadel::testing::Rms(facing.Channel(1, kFrameSamples)),
              2 * citadel::testing::Rms(facing.Channel(0, kFrameSamples)));
    // Half a turn about the vertical axis puts the unmoved source on the listener's left. The
    // source keeps playing, so the mixer has to pick up the new orientation on a running voice.
    ear->transform()->SetEulerAngles(Vector3(0, 180, 0));
    const Recording turned = Mix(4);
    EXPECT_GT(citadel::testing::Rms(turned.Channel(0, kFrameSamples)),
              2 * citadel::testing::Rms(turned.Channel(1, kFrameSamples)));
}

TEST_F(SpatialTest, TheListenerIsTheMainCamera) {
    // SetListener is not called here, so the mixer has to find the camera through its main tag.
    auto* camera = GameObject::Create("camera");
    camera->SetTag(std::string(citadel::engine::Camera::kMainTag));
    camera->AddComponent<citadel::engine::Camera>();
    camera->transform()->SetPosition(Vector3(-5, 0, 0));  // the source at the origin is on its right
    AudioSource* source = Source(Sine(440, 0.5, 2.0));
    source->SetSpatial(true);
    source->SetAttenuation(AudioSource::Attenuation::None);
    source->Play();
    const Recording mixed = Mix(4);
    EXPECT_GT(citadel::testing::Rms(mixed.Channel(1, kFrameSamples)),
              2 * citadel::testing::Rms(mixed.Channel(0, kFrameSamples)));
}

TEST_F(SoundMixerTest, ADestroyedSourceGivesItsVoicesBack) {
    AudioSource* source = Source(Sine(440, 0.5, 1.0));
    source->Play();
    source->PlayOnce(Sine(880, 0.5, 1.0));
    Mix(1);
    // One voice for the clip and one for the one-shot, both from the same source.
    EXPECT_EQ(mixer->voiceCount(), 2u);
    GameObject::DestroyNow(source->gameObject());
    // The mixer has to cope with a source that vanished between two blocks: the next Sync must
    // drop both voices, although each had nearly a second left to play.
    const Recording after = Mix(2);
    EXPECT_EQ(mixer->voiceCount(), 0u);
    EXPECT_EQ(citadel::testing::Peak(after.samples), 0.0);
}

}  // namespace

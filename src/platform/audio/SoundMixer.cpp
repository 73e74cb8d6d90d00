// Voices are OpenAL sources kept in a free list; every AudioSource has a
// mirror (keyed by instance id) holding the voice of its clip, the voices of
// its one-shots and the play count it last saw, so a restart between two
// frames is still heard as one.
#include "platform/audio/SoundMixer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <optional>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine/AudioSource.h"
#include "platform/engine/Camera.h"
#include "platform/engine/EngineLog.h"

namespace citadel::audio {

using engine::AudioSource;
using engine::SoundClip;
using engine::SoundClipPtr;
using engine::Vector3;

namespace {

// The engine's axes are left-handed (+z forward), OpenAL's right-handed
// (-z forward): the z axis flips.
void ToAl(Vector3 v, ALfloat out[3]) {
    // Positions, forward and up vectors all pass through here, so the whole scene is mirrored
    // alike and left stays left: (1, 2, 3) becomes (1, 2, -3).
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

// The clamped models hold full gain inside the near distance. With near 2 and far 10, a source at
// 6 gets 0.5 under Linear; with near 1, a source at 4 gets 0.25 under Inverse.
ALenum DistanceModel(AudioSource::Attenuation a) {
    switch (a) {
        case AudioSource::Attenuation::None: return AL_NONE;
        case AudioSource::Attenuation::Linear: return AL_LINEAR_DISTANCE_CLAMPED;
        case AudioSource::Attenuation::Inverse: break;
    }
    return AL_INVERSE_DISTANCE_CLAMPED;
}

engine::Transform* MainCameraTransform() {
    engine::Camera* camera = engine::Camera::Main();
    return camera ? camera->transform() : nullptr;
}

// OpenAL Soft probes its playback drivers when first used. A loopback
// device needs none: an unknown driver name leaves the list empty, so no
// sound server or card is contacted (a list the user set is kept).
void UseNoPlaybackDrivers() { ::setenv("ALSOFT_DRIVERS", "none", 0); }

// One uploaded clip: its own channels, and for unpanned playback of a mono
// clip the same samples on two channels.
struct ClipBuffers {
    // Weak, so the cache does not keep a clip alive; its expiry marks the buffers for deletion.
    std::weak_ptr<const SoundClip> clip;
    // 0 means not uploaded yet. Each of the two is filled the first time a voice needs it.
    ALuint native = 0;
    ALuint twoChannel = 0;
};

// What a voice was last told, so unchanged values are not sent again.
struct Placement {
    float gain = 1.0f;
    bool loop = false;
    bool spatial = false;
    std::array<ALfloat, 3> position{};
    ALenum model = AL_NONE;
    float nearDistance = 1.0f;
    float farDistance = 1.0f;
    bool operator==(const Placement&) const = default;
};

// A voice with source 0 is idle. `placed` is empty until the first Place, which forces every
// property out to a source that may still carry settings from its previous use.
struct Voice {
    ALuint source = 0;
    std::optional<Placement> placed;
    SoundClipPtr clip;  // held while the voice may still read its buffer
    float volumeScale = 1.0f;
};

// The counts are those seen at the last Sync; a difference from the source's own count means a
// play or stop happened since. `shots` is keyed by shot id.
struct Mirror {
    Voice main;
    std::uint64_t playCount = 0;
    std::uint64_t stopCount = 0;
    std::unordered_map<std::uint64_t, Voice> shots;
};

}  // namespace

struct SoundMixer::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    int sampleRate = 0;
    std::string name;
    // An extension function looked up by name in OpenLoopback; it stays null for a playback
    // device.
    LPALCRENDERSAMPLESSOFT render = nullptr;
    engine::Handle<engine::Transform> listener;
    bool listenerSet = false;
    std::optional<std::array<ALfloat, 9>> listenerPlaced;

    // The key is only an address and may be reused by a later clip, so BufferFor checks the weak
    // pointer before trusting an entry.
    std::unordered_map<const SoundClip*, ClipBuffers> buffers;
    std::unordered_map<engine::InstanceId, Mirror> mirrors;
    // Stopped sources with no buffer attached, ready for reuse. They are deleted only in the
    // destructor.
    std::vector<ALuint> freeSources;
    std::size_t voices = 0;
    bool warnedNoVoice = false;

    // The order matters: voices are released first, which moves their sources to the free list and
    // detaches the buffers, then sources, buffers, context and device go. The deletions need the
    // context current, and a context must be gone before its device closes. Also cleans up after a
    // failed open, when context or device is still null.
    ~Impl() {
        if (context) {
            alcMakeContextCurrent(context);
            for (auto& [id, mirror] : mirrors) ReleaseAll(mirror);
            if (!freeSources.empty()) alDeleteSources(static_cast<ALsizei>(freeSources.size()), freeSources.data());
            for (auto& [key, b] : buffers) DeleteBuffers(b);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }

    // OpenAL calls act on whichever context is current, and another mixer may have switched it.
    void MakeCurrent() const {
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    static void DeleteBuffers(ClipBuffers& b) {
        if (b.native) alDeleteBuffers(1, &b.native);
        if (b.twoChannel) alDeleteBuffers(1, &b.twoChannel);
        b.native = b.twoChannel = 0;
    }

    // `count` is floats over all channels, not frames. alBufferData copies the samples, so the
    // caller's memory may go right after.
    static ALuint Upload(const float* samples, std::size_t count, int channels, int frequency) {
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32, samples,
                     static_cast<ALsizei>(count * sizeof(float)), frequency);
        return buffer;
    }

    // The buffer for `clip`: unpanned playback wants two channels.
    ALuint BufferFor(const SoundClipPtr& clip, bool twoChannels) {
        ClipBuffers& b = buffers[clip.get()];
        // True for a fresh entry, where there is nothing to delete, and for one left by a dead
        // clip at the same address, whose buffers would otherwise play the wrong sound.
        if (b.clip.expired()) {
            DeleteBuffers(b);
            b.clip = clip;
        }
        const auto& s = clip->samples();
        // Stereo clips use their own buffer either way; only a mono clip played unpanned needs the
        // second one.
        if (clip->channels() == 2 || !twoChannels) {
            if (!b.native) b.native = Upload(s.data(), s.size(), clip->channels(), clip->frequency());
            return b.native;
        }
        if (!b.twoChannel) {
            std::vector<float> doubled(s.size() * 2);
            // Samples a, b become a, a, b, b, so both outputs carry the clip at full level.
            for (std::size_t i = 0; i < s.size(); ++i) doubled[2 * i] = doubled[2 * i + 1] = s[i];
            b.twoChannel = Upload(doubled.data(), doubled.size(), 2, clip->frequency());
        }
        return b.twoChannel;
    }

    // Clips no source holds any more.
    void DropUnusedBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (!it->second.clip.expired()) {
                ++it;
                continue;
            }
            // OpenAL refuses to delete a buffer attached to a source. A voice holds its clip until
            // Release has detached the buffer, so an expired clip has no voice left on it.
            DeleteBuffers(it->second);
            it = buffers.erase(it);
        }
    }

    ALuint TakeSource() {
        if (!freeSources.empty()) {
            const ALuint s = freeSources.back();
            freeSources.pop_back();
            return s;
        }
        // Clears any older error, so the check below sees only the result of alGenSources.
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) {
            // Logged once per mixer, however many sounds find no voice.
            if (!warnedNoVoice)
                engine::EngineLog::LogWarning("audio: the mixer has no voice left; further sounds are not heard");
            warnedNoVoice = true;
            return 0;
        }
        return s;
    }

    // Does nothing for an idle voice, so it can be called twice without listing a source twice or
    // miscounting `voices`.
    void Release(Voice& voice) {
        if (!voice.source) return;
        alSourceStop(voice.source);
        // Detaching the buffer comes before the reset below, which drops the clip and may allow
        // its buffer to be deleted.
        alSourcei(voice.source, AL_BUFFER, 0);
        freeSources.push_back(voice.source);
        voice = Voice{};
        --voices;
    }

    void ReleaseAll(Mirror& m) {
        Release(m.main);
        for (auto& [shotId, voice] : m.shots) Release(voice);
        m.shots.clear();
    }

    // Takes a source and attaches the clip but does not play: callers run Place first, so the
    // first samples already have the right gain and position. On false the voice stays idle.
    bool Start(Voice& voice, const AudioSource& src, const SoundClipPtr& clip) {
        voice.source = TakeSource();
        if (!voice.source) return false;
        ++voices;
        voice.clip = clip;
        const bool unpanned = !src.spatial();
        alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(BufferFor(clip, unpanned)));
        // Direct channels send a two-channel buffer straight to left and right without virtual
        // speaker panning. This is why unpanned mono is doubled.
        alSourcei(voice.source, AL_DIRECT_CHANNELS_SOFT, unpanned ? AL_TRUE : AL_FALSE);
        alSourcef(voice.source, AL_PITCH, 1.0f);
        return true;
    }

    // Only what changed reaches OpenAL: every property set makes the mixer
    // recompute the source's panning and filters.
    static void Place(Voice& voice, const AudioSource& src, float gain, bool loop) {
        Placement p;
        // Mute only sets the gain to 0; the voice runs on, so unmuting picks the sound up where it
        // would have been.
        p.gain = src.mute() ? 0.0f : gain;
        p.loop = loop;
        p.spatial = src.spatial();
        if (p.spatial) {
            ToAl(src.transform()->position(), p.position.data());
            p.model = DistanceModel(src.attenuation());
            p.nearDistance = src.nearDistance();
            p.farDistance = src.farDistance();
        }
        // An empty `placed` never equals a Placement, so a newly started voice gets the full set.
        if (voice.placed == p) return;
        const ALuint source = voice.source;
        alSourcef(source, AL_GAIN, p.gain);
        alSourcei(source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        // A source that is not spatial sits at position 0 relative to the listener, with no
        // distance model, so moving the listener changes nothing for it.
        alSourcei(source, AL_SOURCE_RELATIVE, p.spatial ? AL_FALSE : AL_TRUE);
        alSourcei(source, AL_DISTANCE_MODEL, p.model);
        alSourcef(source, AL_REFERENCE_DISTANCE, p.nearDistance);
        alSourcef(source, AL_MAX_DISTANCE, p.farDistance);
        alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
        alSourcefv(source, AL_POSITION, p.position.data());
        voice.placed = p;
    }

    // Only AL_STOPPED counts; a paused voice is not finished and keeps its source.
    static bool Finished(const Voice& voice) {
        ALint state = 0;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        return state == AL_STOPPED;
    }

    void SyncClip(Mirror& m, const AudioSource& src) {
        // With 3 seen last time and 4 now, a play came in between: the old voice is released and
        // the clip starts from its beginning, even if it was still sounding.
        const bool restarted = src.playCount() != m.playCount;
        m.playCount = src.playCount();
        // A changed clip also ends the voice, but the new clip starts only if the play count moved
        // as well.
        if (m.main.source && (restarted || src.wasStopped() || m.main.clip != src.clip() || Finished(m.main)))
            Release(m.main);
        if (!m.main.source && restarted && src.clipPlaying()) {
            // The count was already taken over above, so a play that finds no voice is dropped
            // rather than tried again next frame.
            if (!Start(m.main, src, src.clip())) return;
            Place(m.main, src, src.volume(), src.loop());
            alSourcePlay(m.main.source);
            return;
        }
        if (!m.main.source) return;
        Place(m.main, src, src.volume(), src.loop());
        ALint state = 0;
        // The real state is asked for because alSourcePlay on a playing source restarts it; only a
        // paused one is resumed. A voice that ran out in the meantime matches neither case and is
        // released at the next Sync.
        alGetSourcei(m.main.source, AL_SOURCE_STATE, &state);
        if (src.isPaused() && state == AL_PLAYING) alSourcePause(m.main.source);
        if (!src.isPaused() && state == AL_PAUSED) alSourcePlay(m.main.source);
    }

    // One-shots that ran out by frame time keep their voice until it has
    // played its last sample; a Stop ends them all at once.
    void SyncShots(Mirror& m, const AudioSource& src) {
        const auto& shots = src.shots();
        const bool stopped = src.stopCount() != m.stopCount;
        m.stopCount = src.stopCount();
        for (auto it = m.shots.begin(); it != m.shots.end();) {
            const bool listed =
                std::any_of(shots.begin(), shots.end(), [&](const AudioSource::Shot& s) { return s.id == it->first; });
            // A finished voice is kept while its shot is still listed: erasing it would make the
            // loop below take the id for a new shot and play it again.
            if (!stopped && (listed || !Finished(it->second))) {
                // The source no longer lists this shot, so its scale comes from the voice. Volume
                // changes still reach the tail: 0.5 with a scale of 0.8 gives 0.4.
                if (!listed) Place(it->second, src, src.volume() * it->second.volumeScale, false);
                ++it;
                continue;
            }
            Release(it->second);
            it = m.shots.erase(it);
        }
        for (const auto& shot : shots) {
            auto [it, added] = m.shots.try_emplace(shot.id);
            if (added) {
                if (!Start(it->second, src, shot.clip)) {
                    // Without the entry, the shot counts as new at the next Sync and is tried
                    // again for as long as it is listed.
                    m.shots.erase(it);
                    continue;
                }
                it->second.volumeScale = shot.volumeScale;
                Place(it->second, src, src.volume() * shot.volumeScale, false);
                alSourcePlay(it->second.source);
            } else {
                Place(it->second, src, src.volume() * shot.volumeScale, false);
            }
        }
    }

    void SyncListener() {
        // A listener that was set but yields no transform falls to the default placement below,
        // not to the main camera.
        engine::Transform* t = listenerSet ? listener.Get() : MainCameraTransform();
        // Already in OpenAL axes: forward -1 on z is the engine's +z.
        std::array<ALfloat, 9> placed{0, 0, 0, 0, 0, -1, 0, 1, 0};  // position, forward, up
        if (t) {
            ToAl(t->position(), placed.data());
            ToAl(t->forward(), placed.data() + 3);
            ToAl(t->up(), placed.data() + 6);
        }
        if (placed == listenerPlaced) return;
        alListenerfv(AL_POSITION, placed.data());
        // AL_ORIENTATION reads six floats, forward and then up, which is why the two lie next to
        // each other in the array.
        alListenerfv(AL_ORIENTATION, placed.data() + 3);
        listenerPlaced = placed;
    }

    void Sync() {
        MakeCurrent();
        SyncListener();
        // Collects the ids met in this pass; mirrors outside it belong to sources that are
        // destroyed or no longer listed, and the sweep below gives their voices back.
        std::unordered_set<engine::InstanceId> seen;
        for (const AudioSource* src : AudioSource::All()) {
            if (src->IsDestroyed()) continue;
            const engine::InstanceId id = src->instanceId();
            seen.insert(id);
            Mirror& m = mirrors[id];
            SyncClip(m, *src);
            SyncShots(m, *src);
        }
        for (auto it = mirrors.begin(); it != mirrors.end();) {
            if (seen.contains(it->first)) {
                ++it;
                continue;
            }
            ReleaseAll(it->second);
            it = mirrors.erase(it);
        }
        // Comes last, once the voices released in this pass have let go of their clips.
        DropUnusedBuffers();
    }
};

SoundMixer::SoundMixer(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to destroy it; the header only declares
// the type.
SoundMixer::~SoundMixer() = default;

namespace {

bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Per-source distance models, so each source keeps its own attenuation.
void EnableSourceModels() {
    // Context state, so it is set after MakeCurrent. With it on, the AL_DISTANCE_MODEL that Place
    // sets on each source takes effect.
    alEnable(AL_SOURCE_DISTANCE_MODEL);
    alDistanceModel(AL_NONE);
}

}  // namespace

std::unique_ptr<SoundMixer> SoundMixer::OpenLoopback(int sampleRate, std::string* error) {
    if (sampleRate < 8000 || sampleRate > 192000) {
        Fail(error, "sample rate " + std::to_string(sampleRate) + " is out of range");
        return nullptr;
    }
    // Has to come before the first ALC call, since the library reads the variable when it
    // initialises.
    UseNoPlaybackDrivers();
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        Fail(error, "OpenAL Soft has no loopback device");
        return nullptr;
    }
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto impl = std::make_unique<Impl>();
    impl->render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    impl->device = open ? open(nullptr) : nullptr;
    // From here on a failed return destroys `impl`, which closes whatever was opened.
    if (!impl->device || !impl->render) {
        Fail(error, "the loopback device cannot be opened");
        return nullptr;
    }
    // A loopback context has no hardware to take its format from, so channels, sample type and
    // rate are spelled out; they must match the interleaved floats Render hands back. HRTF is
    // turned off, as its filters would alter the mix.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, sampleRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
    impl->context = alcCreateContext(impl->device, attributes);
    if (!impl->context) {
        Fail(error, "the loopback device refuses float stereo at " + std::to_string(sampleRate) + " Hz");
        return nullptr;
    }
    impl->loopback = true;
    impl->sampleRate = sampleRate;
    impl->name = "loopback";
    impl->MakeCurrent();
    EnableSourceModels();
    return std::unique_ptr<SoundMixer>(new SoundMixer(std::move(impl)));
}

std::unique_ptr<SoundMixer> SoundMixer::OpenDefaultDevice(std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->device = alcOpenDevice(nullptr);
    if (!impl->device) {
        Fail(error, "no playback device");
        return nullptr;
    }
    impl->context = alcCreateContext(impl->device, nullptr);
    if (!impl->context) {
        Fail(error, "the playback device refuses a context");
        return nullptr;
    }
    ALCint rate = 0;
    // No rate was requested, so the device is asked which one it runs at.
    alcGetIntegerv(impl->device, ALC_FREQUENCY, 1, &rate);
    impl->sampleRate = rate;
    const ALCchar* name = alcGetString(impl->device, ALC_DEVICE_SPECIFIER);
    impl->name = name ? name : "";
    impl->MakeCurrent();
    EnableSourceModels();
    return std::unique_ptr<SoundMixer>(new SoundMixer(std::move(impl)));
}

const std::string& SoundMixer::deviceName() const { return _impl->name; }
int SoundMixer::sampleRate() const { return _impl->sampleRate; }
bool SoundMixer::isLoopback() const { return _impl->loopback; }
std::size_t SoundMixer::voiceCount() const { return _impl->voices; }

void SoundMixer::Sync() { _impl->Sync(); }

void SoundMixer::Render(float* out, std::size_t frames) {
    // A playback device mixes by itself and has no `render` function to call.
    if (!_impl->loopback || frames == 0) return;
    _impl->MakeCurrent();
    _impl->render(_impl->device, out, static_cast<ALCsizei>(frames));
}

void SoundMixer::SetListener(engine::Handle<engine::Transform> listener) {
    _impl->listener = listener;
    // Remembers whether a handle was given at all, so an empty one returns to the main camera.
    _impl->listenerSet = static_cast<bool>(listener);
}

}  // namespace citadel::audio

// The scripts' sound service. Playback is the scripts' own sound module's
// work; this class makes the three audio sources it plays through (music,
// voice, interface sounds) on the main camera, keeps the volume and on/off
// values, and hands interface sound requests to the scripts.
//
// One instance per process, made on first use of instance(); scripts may
// replace it, and ShutDown forgets it. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/AudioSource.h"
#include "platform/engine/Object.h"

namespace Common::Asset {

class SoundManager {
public:
    // The process's instance, made on first use.
    static std::shared_ptr<SoundManager> instance();
    // Replaces it (nullptr: the next use makes a new one).
    static void SetInstance(std::shared_ptr<SoundManager> manager);

    // Makes `_maxAudioCount` children "Audio_0", "Audio_1", ... of the object
    // tagged "MainCamera", each with an audio source that does not play by
    // itself, at soundVolume, with linear attenuation. Source 0 is the music
    // source (at musicVolume, muted unless isMusicOpen), 1 the voice and 2
    // the interface source (muted unless isAudioOpen). Throws ScriptError
    // when no object is tagged "MainCamera".
    void Init();
    // Calls the scripts' "GameSoundMgr.PlayUISound" with `name` through the
    // Lua host (nothing without a Lua client or that function).
    void PlayAudio(const std::string& name);
    // Kept for the scripts; has no effect.
    void Puase(bool val);
    // Forgets the instance: the next instance() makes a new one.
    void ShutDown();

    // Setting a volume stores it; sources made already keep theirs.
    float soundVolume() const { return _soundVolume; }
    void SetSoundVolume(float value) { _soundVolume = value; }
    float musicVolume() const { return _musicVolume; }
    void SetMusicVolume(float value) { _musicVolume = value; }
    // Read by Init; setting them later changes no source.
    bool isAudioOpen() const { return _isAudioOpen; }
    void SetIsAudioOpen(bool value) { _isAudioOpen = value; }
    bool isMusicOpen() const { return _isMusicOpen; }
    void SetIsMusicOpen(bool value) { _isMusicOpen = value; }

    // The sources Init made (empty handles for destroyed ones).
    const std::vector<citadel::engine::Handle<citadel::engine::AudioSource>>& sources() const { return _sources; }
    citadel::engine::AudioSource* musicSource() const { return _musicSource.Get(); }
    citadel::engine::AudioSource* voiceSource() const { return _voiceSource.Get(); }
    citadel::engine::AudioSource* uiSource() const { return _uiSource.Get(); }

    // How PlayAudio reaches the scripts: the Lua host's call of a global
    // function by name, set when the host joins (it sits above this folder).
    using ScriptCall = void (*)(std::string_view funcName, std::string_view arg);
    static void SetScriptCall(ScriptCall call);

private:
    int _maxAudioCount = 3;
    std::vector<citadel::engine::Handle<citadel::engine::AudioSource>> _sources;
    citadel::engine::Handle<citadel::engine::AudioSource> _musicSource;
    citadel::engine::Handle<citadel::engine::AudioSource> _voiceSource;
    citadel::engine::Handle<citadel::engine::AudioSource> _uiSource;
    float _musicVolume = 0.5f;
    float _soundVolume = 0.5f;
    bool _isAudioOpen = false;
    bool _isMusicOpen = false;
};

}  // namespace Common::Asset

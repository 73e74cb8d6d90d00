// An audio source: a component that plays sound clips at its object's
// position. It holds the playback state (what plays, since when, how loud);
// the mixer of the audio output mirrors every live source each frame, so
// the state here is the truth and a run without an output plays silently
// with the same timing.
//
// Playback time is frame time (Time's unscaled clock), so a clip started in
// a frame is heard from the first sample that frame mixes, and a clip of
// 0.5 s stops playing after 0.5 s of frames, with or without a mixer.
//
// A source that is not spatial is heard unpanned at its volume wherever it
// is (music, interface sounds); a spatial one is placed against the
// listener and fades with distance by its attenuation.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/SoundClip.h"

namespace citadel::engine {

class AudioSource final : public Component {
public:
    // How a spatial source fades between nearDistance and farDistance:
    // None keeps full volume; Linear falls in a straight line from full at
    // nearDistance to silence at farDistance; Inverse falls as
    // nearDistance / distance, clamped to the range.
    enum class Attenuation { None, Linear, Inverse };

    // A clip started by PlayOnce, sounding beside the main clip.
    struct Shot {
        std::uint64_t id;
        SoundClipPtr clip;
        float volumeScale;
        double start;  // frame time it began
    };

    AudioSource();
    ~AudioSource() override;

    // The main clip. Setting another clip stops the one playing.
    const SoundClipPtr& clip() const { return _clip; }
    void SetClip(SoundClipPtr clip);

    // Loudness from 0 to 1; 1 until set. Values outside are clamped, NaN is
    // refused (the volume is kept).
    float volume() const { return _volume; }
    void SetVolume(float volume);
    // A muted source plays on silently.
    bool mute() const { return _mute; }
    void SetMute(bool mute) { _mute = mute; }
    bool loop() const { return _loop; }
    void SetLoop(bool loop) { _loop = loop; }
    // Whether the clip starts by itself when the source is enabled; true
    // until set.
    bool autoPlay() const { return _autoPlay; }
    void SetAutoPlay(bool autoPlay) { _autoPlay = autoPlay; }

    bool spatial() const { return _spatial; }
    void SetSpatial(bool spatial) { _spatial = spatial; }
    Attenuation attenuation() const { return _attenuation; }
    void SetAttenuation(Attenuation attenuation) { _attenuation = attenuation; }
    // World units; near 1 and far 500 until set. Negative and NaN values are
    // refused; far is kept at least near.
    float nearDistance() const { return _near; }
    void SetNearDistance(float distance);
    float farDistance() const { return _far; }
    void SetFarDistance(float distance);

    // Starts the clip from its beginning (again, when it plays). Nothing
    // without a clip or while the source is not active and enabled.
    void Play();
    // Stops the clip and every one-shot.
    void Stop();
    // Holds the clip where it is; Resume goes on from there.
    void Pause();
    void Resume();
    // Plays `clip` once beside the main clip at volume × volumeScale
    // (clamped to 0..1); Stop ends it. Nothing for a null clip or while the
    // source is not active and enabled.
    void PlayOnce(SoundClipPtr clip, float volumeScale = 1.0f);

    // The clip or a one-shot is sounding (a paused clip is not).
    bool isPlaying() const;
    bool isPaused() const { return _state == State::Paused; }
    // Position in the clip, seconds (wraps when looping); 0 when stopped.
    double time() const;

    // For the mixer. playCount increases with every Play and stopCount with
    // every Stop, so a restart or a stop is seen even between two frames;
    // wasStopped: the clip was stopped (Stop, a new clip, never played), as
    // opposed to having run out; clipPlaying: the clip is sounding; shots:
    // the one-shots still sounding. The mixer lets a clip or one-shot that
    // ran out by frame time finish its last samples.
    std::uint64_t playCount() const { return _playCount; }
    std::uint64_t stopCount() const { return _stopCount; }
    bool wasStopped() const { return _state == State::Stopped; }
    bool clipPlaying() const;
    const std::vector<Shot>& shots() const;

    // Every source made and not yet freed, in creation order (destroyed ones
    // included until freed: check IsDestroyed()).
    static const std::vector<AudioSource*>& All();

    std::string TypeName() const override { return "AudioSource"; }

protected:
    void OnEnable() override;
    void OnDisable() override;

    std::shared_ptr<Component> CopyForClone() const override;

private:
    enum class State { Stopped, Playing, Paused };

    double Elapsed() const;
    void DropFinishedShots() const;

    SoundClipPtr _clip;
    float _volume = 1.0f;
    bool _mute = false;
    bool _loop = false;
    bool _autoPlay = true;
    bool _spatial = false;
    Attenuation _attenuation = Attenuation::Inverse;
    float _near = 1.0f;
    float _far = 500.0f;

    State _state = State::Stopped;
    double _start = 0;      // frame time the clip began, moved on by pauses
    double _pausedAt = 0;   // position held while paused
    std::uint64_t _playCount = 0;
    std::uint64_t _stopCount = 0;
    mutable std::vector<Shot> _shots;
};

}  // namespace citadel::engine

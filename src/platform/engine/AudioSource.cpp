/*
 * Tracks what each source plays by arithmetic on the unscaled frame clock. Starting a clip stores
 * a start time, and position and end are worked out from it when asked, so nothing has to tick.
 * One-shots sit in their own list with their own start times, and finished ones are dropped when
 * the list is read. Every source registers itself on construction and leaves the registry on
 * destruction.
 */
#include "platform/engine/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/MathUtil.h"
#include "platform/engine/Time.h"

namespace citadel::engine {
namespace {

std::vector<AudioSource*>& Registry() {
    static std::vector<AudioSource*> sources;
    return sources;
}

double Now() { return Time::preciseUnscaledTime(); }

std::uint64_t NextShotId() {
    static std::uint64_t next = 0;
    return ++next;
}

}  // namespace

AudioSource::AudioSource() { Registry().push_back(this); }

AudioSource::~AudioSource() { std::erase(Registry(), this); }

const std::vector<AudioSource*>& AudioSource::All() { return Registry(); }

void AudioSource::SetClip(SoundClipPtr clip) {
    if (clip == _clip) return;
    // Set directly rather than through Stop(), so one-shots sound on and stopCount does not move.
    _state = State::Stopped;
    _clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    if (std::isnan(volume)) return;
    _volume = MathUtil::Clamp01(volume);
}

void AudioSource::SetNearDistance(float distance) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused along
    // with negatives.
    if (!(distance >= 0.0f)) return;
    _near = distance;
    // Pushes far outwards when needed: near 600 with far 500 makes far 600.
    _far = std::max(_far, _near);
}

void AudioSource::SetFarDistance(float distance) {
    if (!(distance >= 0.0f)) return;
    _far = std::max(distance, _near);
}

void AudioSource::Play() {
    if (!_clip || !activeAndEnabled()) return;
    _state = State::Playing;
    _start = Now();
    ++_playCount;
}

void AudioSource::Stop() {
    _state = State::Stopped;
    _shots.clear();
    ++_stopCount;
}

void AudioSource::Pause() {
    // A clip that has run out still has the state Playing, so the test is clipPlaying() and not
    // the state. One-shots are not paused.
    if (!clipPlaying()) return;
    _pausedAt = Elapsed();
    _state = State::Paused;
}

void AudioSource::Resume() {
    if (_state != State::Paused) return;
    // Moves the start so that Elapsed() goes on from the held position: paused at 2 s and resumed
    // at clock 10, the start becomes 8.
    _start = Now() - _pausedAt;
    _state = State::Playing;
}

void AudioSource::PlayOnce(SoundClipPtr clip, float volumeScale) {
    if (!clip || !activeAndEnabled()) return;
    const float scale = std::isnan(volumeScale) ? 1.0f : MathUtil::Clamp01(volumeScale);
    _shots.push_back(Shot{NextShotId(), std::move(clip), scale, Now()});
}

double AudioSource::Elapsed() const { return Now() - _start; }

bool AudioSource::clipPlaying() const {
    return _state == State::Playing && _clip && (_loop || Elapsed() < _clip->length());
}

void AudioSource::DropFinishedShots() const {
    const double now = Now();
    std::erase_if(_shots, [now](const Shot& s) { return now - s.start >= s.clip->length(); });
}

const std::vector<AudioSource::Shot>& AudioSource::shots() const {
    DropFinishedShots();
    return _shots;
}

bool AudioSource::isPlaying() const { return clipPlaying() || !shots().empty(); }

double AudioSource::time() const {
    if (_state == State::Paused) return _pausedAt;
    if (!clipPlaying()) return 0;
    const double elapsed = Elapsed();
    // A looping clip of 1.5 s that started 3.25 s ago is at 0.25 s. The length test keeps fmod
    // from dividing by zero, which would give NaN.
    return _loop && _clip->length() > 0 ? std::fmod(elapsed, _clip->length()) : elapsed;
}

void AudioSource::OnEnable() {
    if (_autoPlay && _clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

// A copy takes the settings, not the playback: it starts stopped, and plays
// on waking when it plays automatically.
std::shared_ptr<Component> AudioSource::CopyForClone() const {
    return CopyAs<AudioSource>([this](AudioSource& copy) {
        copy._clip = _clip;
        copy._volume = _volume;
        copy._mute = _mute;
        copy._loop = _loop;
        copy._autoPlay = _autoPlay;
        copy._spatial = _spatial;
        copy._attenuation = _attenuation;
        copy._near = _near;
        copy._far = _far;
    });
}

}  // namespace citadel::engine

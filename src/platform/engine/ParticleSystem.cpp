/*
 * Plays particle effects by counting: particles are kept as batches that share a birth time, with
 * no position of their own. Update feeds scaled frame time, and Simulate short steps, into
 * Advance, which moves _age, expires old batches and emits new ones. Rewind resets the playback
 * that these methods share. _alive must equal the sum of the batch counts, so code that changes
 * one has to change the other.
 */
#include "platform/engine/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/GameObject.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Time.h"

namespace citadel::engine {
namespace {

// The settings are single precision; the clock runs in double so long
// loops keep their accuracy.
double D(float value) { return static_cast<double>(value); }

}  // namespace

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& act) {
    if (!withChildren || !gameObject()) {
        act(*this);
        return;
    }
    for (ParticleSystem* system : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) act(*system);
}

ParticleSystemRenderer* ParticleSystem::renderer() const {
    return gameObject() ? gameObject()->GetComponent<ParticleSystemRenderer>() : nullptr;
}

double ParticleSystem::EmissionEnd() const {
    // Infinity lets callers compare or take a minimum without a separate looping case. Without
    // looping, a delay of 1 and a duration of 5 end emission at age 6.
    if (_main.looping) return std::numeric_limits<double>::infinity();
    return D(_main.startDelay) + D(std::max(_main.duration, kMinDuration));
}

bool ParticleSystem::isEmitting() const {
    return isPlaying() && _emission.enabled && _age >= D(_main.startDelay) && _age < EmissionEnd();
}

float ParticleSystem::time() const {
    const double inCycle = _age - D(std::max(0.0f, _main.startDelay));
    if (inCycle <= 0.0) return 0.0f;
    const double duration = D(std::max(_main.duration, kMinDuration));
    // With a duration of 5, an age 7 seconds past the delay reads 2 when looping and 5 when not.
    return static_cast<float>(_main.looping ? std::fmod(inCycle, duration) : std::min(inCycle, duration));
}

void ParticleSystem::Rewind() {
    _age = 0.0;
    _emitCarry = 0.0;
    _batches.clear();
    _alive = 0;
}

void ParticleSystem::Emit(double from, double to) {
    if (!_emission.enabled || !(_emission.rateOverTime > 0.0f)) return;
    const double start = std::max(from, D(_main.startDelay));
    const double end = std::min(to, EmissionEnd());
    if (!(end > start)) return;
    // A little slack keeps exact multiples (10 a second over 0.1 s) from
    // losing a particle to rounding.
    _emitCarry += D(_emission.rateOverTime) * (end - start);
    const double whole = std::floor(_emitCarry + 1e-6);
    // The fraction waits for the next call: 10 a second over 0.25 s makes 2.5, so 2 are emitted
    // and 0.5 stays. Particles beyond the limit are dropped, not postponed, since they have left
    // the carry before room is applied.
    _emitCarry = std::max(0.0, _emitCarry - whole);
    const int room = std::max(0, _main.particleLimit - _alive);
    const int count = static_cast<int>(std::min(whole, static_cast<double>(room)));
    if (count <= 0) return;
    _batches.push_back({to, count});
    _alive += count;
}

void ParticleSystem::Expire() {
    const double lifetime = D(std::max(0.0f, _main.startLifetime));
    // Batches are appended in order of birth and share one lifetime, so the loop can stop at the
    // first survivor.
    while (!_batches.empty() && _age - _batches.front().born >= lifetime) {
        _alive -= _batches.front().count;
        _batches.pop_front();
    }
}

void ParticleSystem::Advance(double seconds) {
    if (!(seconds > 0.0)) return;
    const double from = _age;
    _age += seconds;
    // Expiring first frees room under particleLimit for the emission; the second pass removes the
    // new batch at once when the lifetime is 0.
    Expire();
    Emit(from, _age);
    Expire();
    if (!_main.looping && _age >= EmissionEnd() && _alive == 0 && _state == State::Playing) {
        _state = State::Stopped;
    }
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        if (s._state == State::Stopped) s.Rewind();
        s._state = State::Playing;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) { s._state = State::Paused; });
}

void ParticleSystem::Stop(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        s._state = State::Stopped;
        s.Rewind();
    });
}

void ParticleSystem::Simulate(float seconds, bool withChildren, bool restart) {
    ForSelfAndChildren(withChildren, [seconds, restart](ParticleSystem& s) {
        if (restart) s.Rewind();
        // Set before advancing, because Advance stops a finished system only while it is Playing.
        s._state = State::Paused;
        double left = std::isfinite(seconds) ? D(std::max(0.0f, seconds)) : 0.0;
        while (left > 0.0) {
            // A batch is born at the end of its step, so short steps spread the births: 0.05 s
            // runs as 1/30 and then the remaining 1/60.
            const double step = std::min(left, D(kSimulateStep));
            s.Advance(step);
            left -= step;
        }
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        s._batches.clear();
        s._alive = 0;
    });
}

void ParticleSystem::OnEnable() {
    if (_main.autoPlay) Play(false);
}

void ParticleSystem::OnDisable() { Stop(false); }

void ParticleSystem::Update() {
    // Advance ignores a zero or negative product, so a playbackSpeed of 0 freezes the age.
    if (isPlaying()) Advance(D(Time::deltaTime()) * D(_main.playbackSpeed));
}

std::shared_ptr<Component> ParticleSystem::CopyForClone() const {
    return CopyAs<ParticleSystem>([this](ParticleSystem& copy) {
        copy._main = _main;
        copy._emission = _emission;
    });
}

}  // namespace citadel::engine

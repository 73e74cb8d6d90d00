// Particle systems: the settings effects are authored with and a small,
// deterministic simulation of their playback.
//
// Playback. A playing system ages by the frame time × playbackSpeed each
// frame (in its Update, so only while its object is active). Its first
// startDelay seconds emit nothing; then, for duration seconds (forever when
// looping), it emits rateOverTime particles a second while emission is
// enabled, each living startLifetime seconds, never more than particleLimit
// at once. A system that does not loop stops by itself once its duration
// is over and its last particle has died. time() is the position within the
// current cycle, 0 during the delay.
//
// The "with children" forms act on this system and every system on the
// objects below it, inactive ones included. Play resumes a paused system
// and restarts a stopped one; Pause holds everything; Stop rewinds to time
// 0 and removes every particle; Simulate advances at once (from time 0 when
// restarting) and leaves the systems paused there, so Simulate(0) shows a
// rewound system.
//
// An active system with autoPlay plays each time it becomes enabled, and
// every system stops when disabled. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"

namespace citadel::engine {

class ParticleSystemRenderer;

// The settings every particle starts with and the system's timing.
struct ParticleMain {
    float duration = 5.0f;       // seconds of one cycle (at least 0.05)
    bool looping = true;
    float startDelay = 0.0f;     // seconds before the first emission
    float startLifetime = 5.0f;  // seconds a particle lives
    float startSpeed = 5.0f;     // world units per second
    float startSize = 1.0f;      // world units
    float startRotation = 0.0f;  // degrees
    Color startColor = Color::white();
    float gravityModifier = 0.0f;
    float playbackSpeed = 1.0f;  // multiplies the frame time
    bool autoPlay = true;        // plays when enabled
    int particleLimit = 1000;
};

struct ParticleEmission {
    bool enabled = true;
    float rateOverTime = 10.0f;  // particles per second
};

class ParticleSystem final : public Component {
public:
    static constexpr float kMinDuration = 0.05f;
    // Simulate advances in steps of at most this many seconds.
    static constexpr float kSimulateStep = 1.0f / 30.0f;

    ParticleMain& main() { return _main; }
    const ParticleMain& main() const { return _main; }
    ParticleEmission& emission() { return _emission; }
    const ParticleEmission& emission() const { return _emission; }

    bool isPlaying() const { return _state == State::Playing; }
    bool isPaused() const { return _state == State::Paused; }
    bool isStopped() const { return _state == State::Stopped; }
    // Playing and inside its emission window (past the delay, within the
    // duration unless looping) with emission enabled.
    bool isEmitting() const;
    // Seconds into the current cycle (see above).
    float time() const;
    // Seconds simulated since it last started, the delay included.
    double totalTime() const { return _age; }
    int particleCount() const { return _alive; }

    void Play(bool withChildren = true);
    void Pause(bool withChildren = true);
    void Stop(bool withChildren = true);
    void Simulate(float seconds, bool withChildren = true, bool restart = true);
    // Removes every particle; playback goes on.
    void Clear(bool withChildren = true);

    // The renderer on this object, nullptr when there is none.
    ParticleSystemRenderer* renderer() const;

    // Settings are copied, not playback.
    std::shared_ptr<Component> CopyForClone() const override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    enum class State { Stopped, Playing, Paused };
    struct Batch {
        double born;
        int count;
    };
    template <class F>
    void ForSelfAndChildren(bool withChildren, F&& act);
    void Rewind();
    void Advance(double seconds);
    void Emit(double from, double to);
    void Expire();
    double EmissionEnd() const;

    ParticleMain _main;
    ParticleEmission _emission;
    State _state = State::Stopped;
    double _age = 0.0;
    double _emitCarry = 0.0;
    std::deque<Batch> _batches;
    int _alive = 0;
};

}  // namespace citadel::engine

/*
 * Keeps a single record of frame time that BeginFrame advances and the getters read, so values
 * hold still between two calls of BeginFrame. Scaled and unscaled totals run side by side, and
 * only the wall-clock reading asks the Clock directly.
 */
#include "platform/engine/Time.h"

#include <cmath>

#include "platform/engine/Clock.h"

namespace citadel::engine {
namespace {

struct TimeState {
    float delta = 0;
    float unscaledDelta = 0;
    float scale = 1;
    double time = 0;
    double unscaledTime = 0;
    std::int64_t frames = 0;
    float maximumDelta = 1.0f / 3.0f;
    // Read when a state is built: on the first use of State(), and again on Reset.
    Clock::TimePoint start = Clock::Get().Now();
};

TimeState& State() {
    static TimeState state;
    return state;
}

}  // namespace

float Time::deltaTime() { return State().delta; }
float Time::unscaledDeltaTime() { return State().unscaledDelta; }
float Time::timeScale() { return State().scale; }

void Time::SetTimeScale(float scale) {
    if (!std::isfinite(scale) || scale < 0.0f) return;
    State().scale = scale;
}

float Time::time() { return static_cast<float>(State().time); }
double Time::preciseTime() { return State().time; }
float Time::unscaledTime() { return static_cast<float>(State().unscaledTime); }
double Time::preciseUnscaledTime() { return State().unscaledTime; }
std::int64_t Time::frameCount() { return State().frames; }

float Time::secondsSinceStart() {
    const auto elapsed = Clock::Get().Now() - State().start;
    return std::chrono::duration<float>(elapsed).count();
}

float Time::maximumDeltaTime() { return State().maximumDelta; }

void Time::SetMaximumDeltaTime(float seconds) {
    if (std::isfinite(seconds) && seconds > 0.0f) State().maximumDelta = seconds;
}

void Time::BeginFrame(float unscaledSeconds) {
    auto& s = State();
    // A bad duration becomes a frame of zero length, which is still counted.
    if (!std::isfinite(unscaledSeconds) || unscaledSeconds < 0.0f) unscaledSeconds = 0.0f;
    s.frames += 1;
    s.unscaledDelta = unscaledSeconds;
    // The scale is read only here, so changing it mid-frame affects the next frame. With 0.02 s at
    // scale 0.5, delta is 0.01 while unscaledTime grows by 0.02.
    s.delta = unscaledSeconds * s.scale;
    s.time += static_cast<double>(s.delta);
    s.unscaledTime += static_cast<double>(unscaledSeconds);
}

// The time scale and maximum delta return to their defaults too.
void Time::Reset() { State() = TimeState{}; }

}  // namespace citadel::engine

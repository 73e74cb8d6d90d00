// Frame time. The frame driver advances it once per frame; everything in a
// frame sees the same values. Seconds, single precision at the API (the
// running totals are kept in double so they do not drift).
#pragma once

#include <cstdint>

namespace citadel::engine {

class Time {
public:
    // Scaled duration of the current frame: unscaledDeltaTime * timeScale.
    static float deltaTime();
    static float unscaledDeltaTime();
    // Multiplier of frame time; 1 by default, 0 pauses scaled time.
    // Negative or non-finite values are refused (kept as before).
    static float timeScale();
    static void SetTimeScale(float scale);
    // Scaled seconds since the first frame began.
    static float time();
    static double preciseTime();
    static float unscaledTime();
    static double preciseUnscaledTime();
    // Frames begun so far (1 during the first frame).
    static std::int64_t frameCount();
    // Wall-clock seconds since the engine started, from the injectable Clock.
    static float secondsSinceStart();
    // A real-time frame longer than this counts as this long (1/3 s default).
    static float maximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);

    // Starts a frame of `unscaledSeconds` (frame driver only).
    static void BeginFrame(float unscaledSeconds);
    // Back to the start-up values; secondsSinceStart restarts from now.
    static void Reset();
};

}  // namespace citadel::engine

// The frame driver owns the main loop. Each frame, in this order:
//   1. Time advances (fixed step, or the measured wall-clock step) and the
//      draw-command list of the last frame is emptied;
//   2. queued engine-log lines from worker threads are delivered, then the
//      results of background work (BackgroundWork) that may be seen now, then
//      queued messages to named objects (Messages.h);
//   3. BeforeUpdate frame hooks run;
//   4. tasks whose waits are over resume;
//   5. components that have not started get Start;
//   6. Update on every enabled, active component; then the animation step
//      (every enabled animator advances by the frame's scaled time and
//      poses its bones); then LateUpdate, so late code sees this frame's
//      poses;
//   7. AfterLateUpdate frame hooks run, then the render phase: every
//      enabled camera draws (Camera::RenderAll; headless, the passes and
//      draw commands are recorded, see Camera.h and Drawing.h), then the
//      EndOfFrame hooks run and the tasks waiting for the end of the frame
//      resume (drawing over the finished frame);
//   8. deferred destroys that are due run, then a pending scene load and a
//      step of the asynchronous scene loads.
// After a frame in which Application::Quit() was requested the driver sends
// OnQuit to every component and stops.
//
// Deterministic runs give every frame the same time and hold the results of
// background work until the frame the work fixed for them; before each
// frame the driver waits for the work due by then, up to a wall-clock cap
// (logged when hit). So the same inputs give the same frames, however fast
// the machine. Peers outside the process (servers) still answer in real
// time.
//
// Real-time pacing: with Application::targetFrameRate() > 0 each frame is
// given 1/fps seconds; after the work the driver sleeps, through the
// injectable Clock, until the frame's deadline. A late frame resets the
// deadline instead of rushing later frames to catch up. With fps <= 0 frames
// run back to back. The measured step is clamped to Time::maximumDeltaTime().
//
// Everything runs on the thread that constructed the driver, which it
// claims as the main thread. One driver at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace citadel::engine {

enum class FramePhase { BeforeUpdate, AfterLateUpdate, EndOfFrame };

class FrameDriver {
public:
    using HookId = std::uint64_t;

    FrameDriver();
    ~FrameDriver();
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    // Runs one frame of `unscaledSeconds`. Returns false when a quit was
    // requested during it (the quit notification has then been sent).
    bool RunFrame(float unscaledSeconds);

    // Deterministic mode: frames of exactly `frameSeconds` each, no sleeping,
    // until `frames` have run (nullopt: no limit) or a quit. Returns the
    // number of frames run.
    std::int64_t RunDeterministic(std::optional<std::int64_t> frames, float frameSeconds);
    // The longest a deterministic frame waits for background work due by its
    // start.
    static constexpr std::chrono::nanoseconds kDefaultBackgroundWaitCap = std::chrono::seconds(30);
    static void SetBackgroundWaitCap(std::chrono::nanoseconds cap);

    struct RealtimeLimits {
        std::optional<std::int64_t> frames;  // stop after this many frames
        std::optional<double> seconds;       // stop once this much wall time passed
    };
    // Real-time mode (see above) until a quit or a limit. Returns the number
    // of frames run.
    std::int64_t RunRealtime(RealtimeLimits limits = {});

    // Whether a frame is in progress (on any driver).
    static bool InFrame();

    // Per-frame work of services that are not components. Hooks run in the
    // order added; a hook may add or remove hooks (effective next frame).
    // An exception from a hook is logged as an Exception line and contained.
    static HookId AddFrameHook(std::function<void()> hook, FramePhase phase = FramePhase::BeforeUpdate);
    static void RemoveFrameHook(HookId id);
    static void ClearFrameHooks();
};

}  // namespace citadel::engine

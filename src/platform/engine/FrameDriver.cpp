/*
 * Advances the engine one frame at a time and builds two loops on that: one with a fixed step and
 * no sleeping, one paced by the clock. Both call RunFrame for the whole frame and stop when it
 * returns false after a quit. The hook list, the in-frame flag and the background wait cap are
 * shared by the whole process, not kept in a driver. A frame takes in queued results first, then
 * runs hooks, tasks and components, and draws after that.
 */
#include "platform/engine/FrameDriver.h"

#include <algorithm>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Drawing.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/Messages.h"
#include "platform/engine/Task.h"
#include "platform/engine/Time.h"
#include "platform/engine/detail/World.h"

namespace citadel::engine {
namespace {

struct Hook {
    FrameDriver::HookId id;
    FramePhase phase;
    std::function<void()> call;
};

std::vector<Hook>& Hooks() {
    static std::vector<Hook> hooks;
    return hooks;
}
FrameDriver::HookId g_nextHookId = 1;
bool g_inFrame = false;
std::chrono::nanoseconds g_backgroundWaitCap = FrameDriver::kDefaultBackgroundWaitCap;

bool HookPresent(FrameDriver::HookId id) {
    const auto& hooks = Hooks();
    return std::any_of(hooks.begin(), hooks.end(), [id](const Hook& h) { return h.id == id; });
}

// Walks a copy of the list, because a hook may add or remove hooks while it runs, which would
// invalidate a loop over the list itself. The copy also keeps the callable alive when a hook
// removes itself. A hook removed by an earlier one is skipped at once; one added during this pass
// waits for a later pass.
void RunHooks(FramePhase phase) {
    const auto snapshot = Hooks();
    for (const auto& hook : snapshot) {
        if (hook.phase != phase || !HookPresent(hook.id)) continue;
        try {
            hook.call();
        } catch (...) {
            EngineLog::LogException(std::current_exception(), "FrameDriver hook");
        }
    }
}

void StartNewComponents() {
    ComponentCalls::ForEachActive([](Component& c) {
        if (ComponentCalls::NeedsStart(c)) ComponentCalls::Start(c);
    });
}

void UpdateAll() {
    ComponentCalls::ForEachActive([](Component& c) {
        // A component added during this pass waits for its Start next frame.
        if (!ComponentCalls::NeedsStart(c)) ComponentCalls::Update(c);
    });
}

void LateUpdateAll() {
    ComponentCalls::ForEachActive([](Component& c) {
        if (!ComponentCalls::NeedsStart(c)) ComponentCalls::LateUpdate(c);
    });
}

double Seconds(Clock::Duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

FrameDriver::FrameDriver() { ClaimMainThread(); }

FrameDriver::~FrameDriver() { Application::SetPlaying(false); }

bool FrameDriver::InFrame() { return g_inFrame; }

bool FrameDriver::RunFrame(float unscaledSeconds) {
    Application::SetPlaying(true);
    g_inFrame = true;
    Time::BeginFrame(unscaledSeconds);
    DrawRecorder::BeginFrame();
    EngineLog::DeliverQueued();
    BackgroundWork::Deliver();
    Messages::DeliverQueued();
    RunHooks(FramePhase::BeforeUpdate);
    Tasks::Step();
    StartNewComponents();
    UpdateAll();
    Animator::StepAll(Time::deltaTime());
    LateUpdateAll();
    RunHooks(FramePhase::AfterLateUpdate);
    Camera::RenderAll();
    RunHooks(FramePhase::EndOfFrame);
    Tasks::StepEndOfFrame();
    RunDeferredDestroys();
    // Cleared before the scene load, so InFrame() is already false for code that the load runs.
    g_inFrame = false;
    SceneManager::ProcessPendingLoad();
    // Tested after the frame's work, so a frame in which a quit is requested still completes.
    // Clearing after NotifyQuit also wipes a request made again by an OnQuit handler.
    if (!Application::IsQuitRequested()) return true;
    Application::NotifyQuit();
    Application::ClearQuitRequest();
    Application::SetPlaying(false);
    return false;
}

std::int64_t FrameDriver::RunDeterministic(std::optional<std::int64_t> frames, float frameSeconds) {
    BackgroundWork::SetDeterministic(true);
    std::int64_t run = 0;
    while (!frames || run < *frames) {
        // Counted before the frame runs, so the frame that quits is included: a limit of 10 with a
        // quit in the third frame returns 3.
        ++run;
        BackgroundWork::AwaitDue(Time::frameCount() + 1, g_backgroundWaitCap);
        if (!RunFrame(frameSeconds)) break;
    }
    BackgroundWork::SetDeterministic(false);
    Application::SetPlaying(false);
    return run;
}

void FrameDriver::SetBackgroundWaitCap(std::chrono::nanoseconds cap) {
    g_backgroundWaitCap = std::max(cap, std::chrono::nanoseconds::zero());
}

std::int64_t FrameDriver::RunRealtime(RealtimeLimits limits) {
    const Clock& clock = Clock::Get();
    const Clock::TimePoint start = clock.Now();
    Clock::TimePoint lastFrameStart = start;
    Clock::TimePoint deadline = start;
    std::int64_t run = 0;
    while (!limits.frames || run < *limits.frames) {
        const int fps = Application::targetFrameRate();
        const Clock::Duration period =
            fps > 0 ? std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(1.0 / fps))
                    : Clock::Duration::zero();
        const Clock::TimePoint frameStart = clock.Now();
        // The first frame has no earlier one to measure from, so it gets the target period: 0.02 s
        // at 50 fps, 0 when uncapped.
        double step = run == 0 ? Seconds(period) : Seconds(frameStart - lastFrameStart);
        step = std::min(step, static_cast<double>(Time::maximumDeltaTime()));
        lastFrameStart = frameStart;
        ++run;
        if (!RunFrame(static_cast<float>(step))) break;
        if (limits.frames && run >= *limits.frames) break;
        const Clock::TimePoint now = clock.Now();
        if (limits.seconds && Seconds(now - start) >= *limits.seconds) break;
        if (period == Clock::Duration::zero()) continue;
        // At 50 fps from time 0 the first deadline is 20 ms; work done at 8 ms sleeps until 20. If
        // the second frame ends at 50 ms, past its deadline of 40, the schedule restarts at 50 and
        // the third deadline is 70.
        deadline += period;
        // A late frame starts a new schedule rather than rushing to catch up.
        if (now >= deadline) deadline = now;
        else clock.SleepUntil(deadline);
    }
    Application::SetPlaying(false);
    return run;
}

FrameDriver::HookId FrameDriver::AddFrameHook(std::function<void()> hook, FramePhase phase) {
    const HookId id = g_nextHookId++;
    Hooks().push_back({id, phase, std::move(hook)});
    return id;
}

void FrameDriver::RemoveFrameHook(HookId id) {
    std::erase_if(Hooks(), [id](const Hook& h) { return h.id == id; });
}

void FrameDriver::ClearFrameHooks() { Hooks().clear(); }

}  // namespace citadel::engine

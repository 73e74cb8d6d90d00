// Resumable tasks: C++20 coroutines stepped once per frame by the frame
// driver. A function returning Task may co_await:
//   WaitForFrames{n}            resume after n frames (n <= 0: next frame);
//   WaitForSeconds{s}           after s seconds of scaled frame time;
//   WaitForSecondsRealtime{s}   after s seconds of unscaled frame time;
//   WaitUntil{predicate}        at the first step where predicate() is true;
//   WaitForEndOfFrame{}         at the end of this frame, after the cameras
//                               drew (started outside a frame: the next one's);
//   an OperationPtr             once the operation is done (at once if it is);
//   another Task                runs it to completion first (it starts at once).
// Starting a task runs it at once up to its first wait. An exception that
// escapes a task is written to the engine log as an Exception line and ends
// that task. A task owned by an object is cancelled when the object is
// destroyed; a cancelled coroutine is never resumed again and its frame is
// destroyed by the scheduler.
//
// Careful with lambdas: a coroutine lambda's captures live in the lambda
// object, not in the coroutine frame; pass what the task needs as
// parameters (they are copied into the frame).
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "platform/engine/Operation.h"

namespace citadel::engine {

class Object;

// 0 is never a task id.
using TaskId = std::uint64_t;

struct WaitForFrames {
    int frames = 1;
};
struct WaitForSeconds {
    float seconds = 0;
};
struct WaitForSecondsRealtime {
    float seconds = 0;
};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitForEndOfFrame {};

class Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    enum class WaitKind { None, Frames, ScaledTime, RealTime, Until, Child, EndOfFrame };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        int framesLeft = 0;
        double until = 0;
        std::function<bool()> predicate;
        Handle child;  // owned by the scheduler once awaited
        std::exception_ptr error;

        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(WaitForFrames w);
        std::suspend_always await_transform(WaitForSeconds w);
        std::suspend_always await_transform(WaitForSecondsRealtime w);
        std::suspend_always await_transform(WaitUntil w);
        std::suspend_always await_transform(WaitForEndOfFrame w);
        std::suspend_always await_transform(Task&& awaited);
        std::suspend_always await_transform(OperationPtr operation);
    };

    Task() = default;
    Task(Task&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool valid() const { return static_cast<bool>(_handle); }
    // Gives the coroutine up (to the scheduler).
    Handle Release() { return std::exchange(_handle, {}); }

private:
    explicit Task(Handle h) : _handle(h) {}
    void Reset() {
        if (_handle) _handle.destroy();
        _handle = {};
    }
    Handle _handle;
};

// The scheduler of all running tasks (main thread only).
class Tasks {
public:
    // Starts `task`, owned by `owner` when given (cancelled when the owner is
    // destroyed) or global otherwise. Runs it to its first wait before
    // returning. Returns its id (IsRunning tells whether it still runs), or
    // 0 when the task was empty or the owner is destroyed already.
    static TaskId Start(Task task, const Object* owner = nullptr);
    // Cancels a task; unknown or finished ids are ignored. Safe from inside
    // the task itself (it is not resumed again).
    static void Stop(TaskId id);
    static void StopAllOwnedBy(const Object* owner);
    static bool IsOwnedBy(TaskId id, const Object* owner);
    // Whether `id` names a task still running.
    static bool IsRunning(TaskId id);
    static std::size_t RunningCount();

    // Resumes every task whose wait is over; tasks started during the step
    // wait for the next one. Called once per frame by the frame driver.
    static void Step();
    // Resumes every task waiting for the end of the frame (frame driver
    // only, after the cameras drew).
    static void StepEndOfFrame();
    // Cancels and destroys every task (engine reset).
    static void Clear();
};

}  // namespace citadel::engine

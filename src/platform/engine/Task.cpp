// The task scheduler. Each running task is an entry holding a stack of
// coroutine frames: the task itself and the tasks it awaits, innermost on
// top. Stepping resumes the top frame; a finished frame is popped and its
// parent resumed in the same step. Entries live in stable storage (the step
// keeps raw pointers while tasks start or stop others) and are compacted
// after each step.
#include "platform/engine/Task.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/engine/EngineLog.h"
#include "platform/engine/Object.h"
#include "platform/engine/Time.h"

namespace citadel::engine {
namespace {

// Frame time is summed in single-precision steps; a wait of s seconds is
// over when that sum reaches s within this tolerance.
constexpr double kTimeTolerance = 1e-5;

struct Entry {
    TaskId id = 0;
    std::vector<Task::Handle> stack;
    bool owned = false;
    Handle<Object> owner;
    bool cancelled = false;
    bool running = false;
    bool done = false;
};

struct Scheduler {
    std::vector<std::unique_ptr<Entry>> entries;
    TaskId nextId = 1;
    bool stepping = false;
};

Scheduler& Sched() {
    static Scheduler s;
    return s;
}

void DestroyFrames(Entry& e) {
    while (!e.stack.empty()) {
        Task::Handle h = e.stack.back();
        e.stack.pop_back();
        auto& p = h.promise();
        if (p.child) {
            p.child.destroy();
            p.child = {};
        }
        h.destroy();
    }
    e.done = true;
}

void Finish(Entry& e) {
    if (!e.running) DestroyFrames(e);
}

// Resumes the entry until its top frame waits or the whole stack is done.
void Advance(Entry& e) {
    e.running = true;
    while (!e.stack.empty() && !e.cancelled) {
        Task::Handle h = e.stack.back();
        auto& p = h.promise();
        p.wait = Task::WaitKind::None;
        h.resume();
        if (p.error) {
            EngineLog::LogException(p.error, "Task");
            e.cancelled = true;
            break;
        }
        if (h.done()) {
            e.stack.pop_back();
            h.destroy();
            continue;
        }
        if (p.wait == Task::WaitKind::Child) {
            Task::Handle child = std::exchange(p.child, {});
            e.stack.push_back(child);
            continue;
        }
        if (p.wait == Task::WaitKind::None) continue;  // awaited an empty task
        break;
    }
    e.running = false;
    if (e.cancelled || e.stack.empty()) DestroyFrames(e);
}

bool Ready(Task::promise_type& p) {
    switch (p.wait) {
        case Task::WaitKind::None:
        case Task::WaitKind::Child:
            return true;
        case Task::WaitKind::Frames:
            return --p.framesLeft <= 0;
        case Task::WaitKind::ScaledTime:
            return Time::preciseTime() + kTimeTolerance >= p.until;
        case Task::WaitKind::RealTime:
            return static_cast<double>(Time::unscaledTime()) + kTimeTolerance >= p.until;
        case Task::WaitKind::Until:
            return !p.predicate || p.predicate();
        case Task::WaitKind::EndOfFrame:
            return false;  // only the end-of-frame step resumes it
    }
    return true;
}

Entry* Find(TaskId id) {
    for (auto& e : Sched().entries)
        if (e->id == id && !e->done) return e.get();
    return nullptr;
}

}  // namespace

std::suspend_always Task::promise_type::await_transform(WaitForFrames w) {
    wait = WaitKind::Frames;
    framesLeft = std::max(1, w.frames);
    return {};
}

std::suspend_always Task::promise_type::await_transform(WaitForSeconds w) {
    wait = WaitKind::ScaledTime;
    until = Time::preciseTime() + static_cast<double>(std::max(0.0f, w.seconds));
    return {};
}

std::suspend_always Task::promise_type::await_transform(WaitForSecondsRealtime w) {
    wait = WaitKind::RealTime;
    until = static_cast<double>(Time::unscaledTime()) + static_cast<double>(std::max(0.0f, w.seconds));
    return {};
}

std::suspend_always Task::promise_type::await_transform(WaitUntil w) {
    wait = WaitKind::Until;
    predicate = std::move(w.predicate);
    return {};
}

std::suspend_always Task::promise_type::await_transform(WaitForEndOfFrame) {
    wait = WaitKind::EndOfFrame;
    return {};
}

std::suspend_always Task::promise_type::await_transform(Task&& awaited) {
    // An empty task is no wait at all: the parent goes on in the same step.
    wait = awaited.valid() ? WaitKind::Child : WaitKind::None;
    child = awaited.Release();
    return {};
}

std::suspend_always Task::promise_type::await_transform(OperationPtr operation) {
    // A done (or missing) operation is no wait: the task goes on in the same step.
    if (!operation || operation->done()) {
        wait = WaitKind::None;
        return {};
    }
    wait = WaitKind::Until;
    predicate = [operation = std::move(operation)] { return operation->done(); };
    return {};
}

TaskId Tasks::Start(Task task, const Object* owner) {
    if (!task.valid()) return 0;
    if (owner && !Object::IsAlive(owner)) return 0;
    auto& s = Sched();
    auto entry = std::make_unique<Entry>();
    entry->id = s.nextId++;
    entry->stack.push_back(task.Release());
    entry->owned = owner != nullptr;
    entry->owner = Handle<Object>(owner);
    Entry* e = entry.get();
    s.entries.push_back(std::move(entry));
    Advance(*e);
    return e->id;
}

void Tasks::Stop(TaskId id) {
    if (Entry* e = Find(id)) {
        e->cancelled = true;
        Finish(*e);
    }
}

void Tasks::StopAllOwnedBy(const Object* owner) {
    if (!owner) return;
    const Handle<Object> key(owner);
    if (!key) return;
    for (auto& e : Sched().entries)
        if (!e->done && e->owned && e->owner == key) {
            e->cancelled = true;
            Finish(*e);
        }
}

bool Tasks::IsOwnedBy(TaskId id, const Object* owner) {
    const Entry* e = Find(id);
    return e && owner && e->owned && e->owner == Handle<Object>(owner);
}

bool Tasks::IsRunning(TaskId id) {
    const Entry* e = Find(id);
    return e && !e->cancelled;
}

std::size_t Tasks::RunningCount() {
    std::size_t n = 0;
    for (const auto& e : Sched().entries)
        if (!e->done && !e->cancelled) ++n;
    return n;
}

namespace {

// One pass over the tasks present when it starts; tasks started during it
// wait for the next pass.
template <class IsReady>
void StepPass(IsReady isReady) {
    auto& s = Sched();
    s.stepping = true;
    const std::size_t count = s.entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry* e = s.entries[i].get();
        if (e->done || e->cancelled || e->running) continue;
        if (e->owned && !e->owner) {
            e->cancelled = true;
            Finish(*e);
            continue;
        }
        bool ready = false;
        try {
            ready = isReady(e->stack.back().promise());
        } catch (...) {
            EngineLog::LogException(std::current_exception(), "Task.WaitUntil");
            e->cancelled = true;
            Finish(*e);
            continue;
        }
        if (ready) Advance(*e);
    }
    s.stepping = false;
    std::erase_if(s.entries, [](const auto& e) { return e->done; });
}

}  // namespace

void Tasks::Step() { StepPass(Ready); }

void Tasks::StepEndOfFrame() {
    StepPass([](const Task::promise_type& p) { return p.wait == Task::WaitKind::EndOfFrame; });
}

void Tasks::Clear() {
    auto& s = Sched();
    for (auto& e : s.entries) {
        e->cancelled = true;
        Finish(*e);
    }
    std::erase_if(s.entries, [](const auto& e) { return e->done; });
}

}  // namespace citadel::engine

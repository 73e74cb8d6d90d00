// The ticket table: one entry per ticket, in the order taken, under one
// lock shared with the waiting frame driver. The ticket object is only a
// handle to its entry, so a worker may drop it at any time.
#include "platform/engine/BackgroundWork.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/Time.h"

namespace citadel::engine {
namespace {

constexpr std::uint64_t kBytesPerFrame = 32ull << 20;
// The longest the waiting driver sleeps before it looks at the clock again.
constexpr auto kWaitSlice = std::chrono::milliseconds(5);

// Lives from Begin until Deliver has taken its result, or until Reset. `late` is set when AwaitDue
// gives up on the entry; from then on it is no longer waited for and its due frame no longer holds
// it back.
struct Entry {
    std::int64_t dueFrame = 0;
    std::function<void()> report;
    std::function<void()> result;
    bool finished = false;
    bool late = false;
};

// The map is ordered by id and ids only grow, so walking it visits tickets in the order taken.
// Reset leaves nextId alone; an id used again would let an old ticket post into a new entry.
struct Table {
    std::mutex mutex;
    std::condition_variable finished;
    std::map<std::uint64_t, Entry> entries;
    std::uint64_t nextId = 1;
    bool deterministic = false;
};

// Never destroyed: workers may drop tickets while the process exits.
Table& Get() {
    static Table* const table = new Table;
    return *table;
}

// The first call for an id wins; later ones, and those for a forgotten id, return false and leave
// `*result` unmoved. A null `result` finishes the entry with nothing to deliver.
bool MarkFinished(std::uint64_t id, std::function<void()>* result) {
    auto& t = Get();
    {
        std::lock_guard lock(t.mutex);
        const auto it = t.entries.find(id);
        if (it == t.entries.end() || it->second.finished) return false;
        it->second.finished = true;
        if (result) it->second.result = std::move(*result);
    }
    t.finished.notify_all();
    return true;
}

bool Visible(const Entry& e, bool deterministic, std::int64_t frame) {
    return !deterministic || e.late || frame >= e.dueFrame;
}

// Work due by `frame` that has not finished (lock held).
std::vector<Entry*> Waited(Table& t, std::int64_t frame) {
    std::vector<Entry*> open;
    // The pointers are good only while the lock is held, since Deliver and Reset erase entries.
    for (auto& [id, e] : t.entries)
        if (!e.finished && !e.late && e.dueFrame <= frame) open.push_back(&e);
    return open;
}

void RunContained(const std::function<void()>& apply) {
    if (!apply) return;
    try {
        apply();
    } catch (...) {
        EngineLog::LogException(std::current_exception(), "BackgroundWork");
    }
}

}  // namespace

// After a successful Finish this changes nothing, because the entry is already finished or gone.
WorkTicket::~WorkTicket() { MarkFinished(_id, nullptr); }

bool WorkTicket::Report(std::function<void()> apply) {
    auto& t = Get();
    std::lock_guard lock(t.mutex);
    const auto it = t.entries.find(_id);
    if (it == t.entries.end() || it->second.finished) return false;
    it->second.report = std::move(apply);
    return true;
}

bool WorkTicket::Finish(std::function<void()> apply) { return MarkFinished(_id, &apply); }

WorkTicketPtr BackgroundWork::Begin(std::int64_t frames) {
    auto& t = Get();
    std::lock_guard lock(t.mutex);
    const std::uint64_t id = t.nextId++;
    // At least one frame ahead: at frame 100, a request for 0 frames is due at 101.
    const std::int64_t due = Time::frameCount() + std::max<std::int64_t>(1, frames);
    t.entries[id].dueFrame = due;
    return std::make_shared<WorkTicket>(WorkTicket::Private{}, id, due);
}

std::int64_t BackgroundWork::FramesForBytes(std::uint64_t bytes) {
    // The division rounds down: 31 MiB gives 1 frame, 80 MiB gives 1 + 2 = 3.
    return 1 + static_cast<std::int64_t>(bytes / kBytesPerFrame);
}

void BackgroundWork::Deliver() {
    auto& t = Get();
    // Calls are gathered under the lock and run after it is released. The mutex is not recursive,
    // so a posted function that took a new ticket or reported progress would otherwise deadlock.
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(t.mutex);
        const std::int64_t frame = Time::frameCount();
        for (auto it = t.entries.begin(); it != t.entries.end();) {
            Entry& e = it->second;
            if (!Visible(e, t.deterministic, frame)) {
                ++it;
                continue;
            }
            // The exchange leaves the slot empty, so an unfinished entry does not run the same
            // report again next frame. The report is queued ahead of the result, so progress is
            // seen before completion.
            if (e.report) calls.push_back(std::exchange(e.report, {}));
            if (!e.finished) {
                ++it;
                continue;
            }
            if (e.result) calls.push_back(std::move(e.result));
            it = t.entries.erase(it);
        }
    }
    for (const auto& call : calls) RunContained(call);
}

void BackgroundWork::SetDeterministic(bool deterministic) {
    auto& t = Get();
    std::lock_guard lock(t.mutex);
    t.deterministic = deterministic;
}

bool BackgroundWork::IsDeterministic() {
    auto& t = Get();
    std::lock_guard lock(t.mutex);
    return t.deterministic;
}

// Looks for open work again on each pass, because waiting releases the lock and entries may finish
// or vanish meanwhile. With nothing due it returns true at once, even for a zero cap.
bool BackgroundWork::AwaitDue(std::int64_t frame, std::chrono::nanoseconds cap) {
    auto& t = Get();
    const Clock& clock = Clock::Get();
    const Clock::TimePoint deadline = clock.Now() + cap;
    std::unique_lock lock(t.mutex);
    for (;;) {
        auto open = Waited(t, frame);
        if (open.empty()) return true;
        const Clock::TimePoint now = clock.Now();
        if (now >= deadline) {
            for (Entry* e : open) e->late = true;
            // Released before logging so workers can post meanwhile. After this only the size of
            // `open` is used, not its pointers.
            lock.unlock();
            EngineLog::LogWarning("frame " + std::to_string(frame) + ": " + std::to_string(open.size()) +
                                  " background job(s) due by now still running after " +
                                  FormatFixed(std::chrono::duration<double>(cap).count(), 1) +
                                  " s of waiting; the frame goes on and they are seen when they finish");
            return false;
        }
        // A finishing ticket wakes this early; otherwise it sleeps for the slice or the time left,
        // whichever is shorter: 5 ms with 20 ms left, 2 ms with 2 ms left.
        t.finished.wait_for(lock, std::min<Clock::Duration>(deadline - now, kWaitSlice));
    }
}

std::size_t BackgroundWork::OutstandingCount() {
    auto& t = Get();
    std::lock_guard lock(t.mutex);
    // Counts running work as well as finished work still held for its due frame.
    return t.entries.size();
}

void BackgroundWork::Reset() {
    auto& t = Get();
    std::lock_guard lock(t.mutex);
    t.entries.clear();
}

}  // namespace citadel::engine

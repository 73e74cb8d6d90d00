/*
 * Supplies time through one replaceable process-wide clock. The static readers go through Get(),
 * which loads an atomic pointer and falls back to the steady clock when it is null, so nothing has
 * to be set before first use. A manual clock keeps its own atomic count and derives calendar time
 * from it.
 */
#include "platform/engine/Clock.h"

#include <atomic>
#include <thread>

namespace citadel::engine {
namespace {

class SteadyClock final : public Clock {
public:
    TimePoint Now() const override {
        return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
    }
};

const SteadyClock g_steady;
std::atomic<const Clock*> g_clock{nullptr};

}  // namespace

const Clock& Clock::Get() {
    const Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : g_steady;
}

void Clock::Set(const Clock* clock) { g_clock.store(clock, std::memory_order_release); }

void Clock::SleepUntil(TimePoint deadline) const {
    while (Now() < deadline) std::this_thread::sleep_for(deadline - Now());
}

// Never moves time backwards: a failed exchange reloads now, so the loop ends if another thread
// has already passed the target.
void ManualClock::SleepUntil(TimePoint deadline) const {
    std::int64_t now = _now.load();
    const std::int64_t target = deadline.time_since_epoch().count();
    while (now < target && !_now.compare_exchange_weak(now, target)) {
    }
}

std::int64_t Clock::UnixMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {
std::int64_t NowMs(const Clock& clock) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch()).count();
}
}  // namespace

// Stores the calendar value for Now() of zero. With Now() at 5000 ms, setting 1000000 stores
// 995000; after advancing 2000 ms the clock reads 1002000.
void ManualClock::SetUnixMilliseconds(std::int64_t unixMs) { _unixAtZero.store(unixMs - NowMs(*this)); }

std::int64_t ManualClock::UnixMilliseconds() const { return _unixAtZero.load() + NowMs(*this); }

std::int64_t Clock::UnixNowMilliseconds() { return Get().UnixMilliseconds(); }

std::int64_t Clock::NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Get().Now().time_since_epoch()).count();
}

}  // namespace citadel::engine

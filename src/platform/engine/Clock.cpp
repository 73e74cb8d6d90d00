#include "platform/engine/Clock.h"

#include <atomic>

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

std::int64_t Clock::NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Get().Now().time_since_epoch()).count();
}

}  // namespace citadel::engine

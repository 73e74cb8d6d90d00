// Wall-clock time for stopwatches and time-outs, through one injectable
// clock, so tests of long silences and stalls run in milliseconds. Frame
// time is not wall-clock time: it comes from the frame driver (Time).
#pragma once

#include <chrono>
#include <cstdint>
#include <atomic>
#include <memory>

namespace citadel::engine {

class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

    virtual ~Clock() = default;
    virtual TimePoint Now() const = 0;
    // Blocks until Now() >= `deadline` (returns at once when it is past).
    // The steady clock sleeps the thread; a manual clock jumps forward.
    virtual void SleepUntil(TimePoint deadline) const;
    // Calendar time: milliseconds since 1970-01-01 00:00:00 UTC. The steady
    // clock reads the system's calendar; a manual clock counts from a set
    // start.
    virtual std::int64_t UnixMilliseconds() const;

    // The process-wide clock (the steady clock unless a test replaced it).
    // Thread-safe.
    static const Clock& Get();
    // Replaces the process-wide clock; nullptr restores the steady clock.
    // The caller keeps `clock` alive until it is replaced again.
    static void Set(const Clock* clock);

    // Milliseconds since an arbitrary fixed start, from the process-wide clock.
    static std::int64_t NowMilliseconds();
    // Calendar milliseconds since the Unix epoch, from the process-wide clock.
    static std::int64_t UnixNowMilliseconds();
};

// A clock that moves only when told to; for tests.
class ManualClock final : public Clock {
public:
    TimePoint Now() const override { return TimePoint(Duration(_now.load())); }
    void Advance(Duration by) { _now.fetch_add(by.count()); }
    // Sleeping on a manual clock moves it to the deadline.
    void SleepUntil(TimePoint deadline) const override;
    // Calendar time moves with Now(), from `unixMs` at the current Now().
    void SetUnixMilliseconds(std::int64_t unixMs);
    std::int64_t UnixMilliseconds() const override;

private:
    mutable std::atomic<std::int64_t> _now{0};
    std::atomic<std::int64_t> _unixAtZero{0};  // calendar ms when Now() was 0
};

// Sets the process clock for the lifetime of the guard.
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock) { Clock::Set(&clock); }
    ~ScopedClock() { Clock::Set(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace citadel::engine

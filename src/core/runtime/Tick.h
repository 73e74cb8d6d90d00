// Objects updated once per frame by the update hub, after its per-frame
// functions. The manager owns every registered tick (shared ownership), so a
// tick lives while it wants updates even when nobody else holds it; clearing
// `isValid` makes the manager drop it in its next pass. Main thread only.
//
// A tick is made with Tick::New<T>(...), which constructs and registers it:
// registration needs the shared owner, which a constructor cannot hand out.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/Callback.h"

namespace Common::Utils {

class Tick : public std::enable_shared_from_this<Tick> {
public:
    // True while the tick wants updates; clearing it unregisters the tick.
    bool isValid = true;
    // While true the manager skips the tick.
    bool isPause = false;

    Tick() = default;
    virtual ~Tick() = default;
    Tick(const Tick&) = delete;
    Tick& operator=(const Tick&) = delete;

    // Per-frame work; `delay` is the frame time in seconds. The base does nothing.
    virtual void Update(float delay);

    // Registers the tick with the shared manager again (it must be owned by
    // a shared_ptr, as every tick made by New is).
    void Register();

    template <class T = Tick, class... A>
    static std::shared_ptr<T> New(A&&... args);
};

class TickManager {
public:
    static TickManager& GetIns();

    // Appends `t`; null is ignored. No duplicate check; `isValid` untouched.
    void Register(std::shared_ptr<Tick> t);
    // Only clears `t->isValid` (null ignored); the next pass drops it.
    void UnRegister(Tick* t);
    // Whether `t` is in the list, by identity.
    bool IsRegister(const Tick* t) const;

    // One pass, last entry first, over the entries present when it starts:
    // invalid ticks are dropped, paused ones skipped, the rest updated. An
    // exception thrown by a tick is logged and the pass goes on.
    void Update(float delay);

    std::size_t Count() const { return _timers.size(); }

private:
    std::vector<std::shared_ptr<Tick>> _timers;
};

// Calls `timerHandler` each time `delay` seconds of frame time have passed
// (at most once per frame; the remainder carries over). With `repeat` above
// zero it stops after that many expiries, calls `completeHandler` and
// unregisters; zero or less repeats forever.
class Timer : public Tick {
public:
    citadel::Callback<float> timerHandler;
    citadel::Callback<> completeHandler;

    Timer(float delay, int repeat) : _delay(delay), _repeat(repeat) {}

    void resetTime() { _time = 0.0f; }
    void Update(float delay) override;

private:
    float _delay;
    float _time = 0.0f;
    int _repeat;
};

template <class T, class... A>
std::shared_ptr<T> Tick::New(A&&... args) {
    auto tick = std::make_shared<T>(std::forward<A>(args)...);
    TickManager::GetIns().Register(tick);
    return tick;
}

}  // namespace Common::Utils

/*
 * Keeps one process-wide list of shared ticks and updates them in passes. Leaving takes two steps:
 * a cleared isValid marks a tick, and the manager's next pass removes it. Timer uses the same flag
 * to end itself after its last expiry.
 */
#include "core/runtime/Tick.h"

#include <algorithm>
#include <exception>

#include "diagnostics/Logger.h"

namespace Common::Utils {

void Tick::Update(float) {}

void Tick::Register() { TickManager::GetIns().Register(shared_from_this()); }

TickManager& TickManager::GetIns() {
    static TickManager manager;
    return manager;
}

void TickManager::Register(std::shared_ptr<Tick> t) {
    if (t) _timers.push_back(std::move(t));
}

void TickManager::UnRegister(Tick* t) {
    if (t) t->isValid = false;
}

bool TickManager::IsRegister(const Tick* t) const {
    return std::any_of(_timers.begin(), _timers.end(),
                       [t](const std::shared_ptr<Tick>& p) { return p.get() == t; });
}

void TickManager::Update(float delay) {
    // Dropped ticks leave an empty slot that is compacted after the walk, so
    // the walk's indices stay put and a pass costs O(n) however many leave.
    bool dropped = false;
    for (std::size_t i = _timers.size(); i-- > 0;) {
        // A tick's Update may run a nested pass that shrinks the list, so the index is checked
        // again.
        if (i >= _timers.size() || !_timers[i]) continue;
        if (!_timers[i]->isValid) {
            _timers[i].reset();
            dropped = true;
            continue;
        }
        if (_timers[i]->isPause) continue;
        // This copy keeps the tick alive if its own Update makes the list reallocate.
        const std::shared_ptr<Tick> tick = _timers[i];
        try {
            tick->Update(delay);
        } catch (const std::exception& e) {
            Logger::LogError(e.what());
        } catch (...) {
            Logger::LogError("unknown exception in a tick");
        }
    }
    if (dropped) std::erase_if(_timers, [](const std::shared_ptr<Tick>& p) { return !p; });
}

void Timer::Update(float delay) {
    if (isPause) return;
    _time += delay;
    if (!(_time > _delay)) return;
    // Subtracted before the handler runs, so a resetTime there holds. With _delay 1.0 and _time
    // 0.9, a 0.2 frame gives 1.1, fires once and leaves about 0.1.
    _time -= _delay;
    if (timerHandler) timerHandler(delay);
    if (_repeat <= 0) return;
    if (--_repeat == 0) {
        if (completeHandler) completeHandler();
        isValid = false;
    }
}

}  // namespace Common::Utils

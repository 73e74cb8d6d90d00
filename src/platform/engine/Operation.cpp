/*
 * Completes an operation once: Finish fixes the final state and then runs the listeners queued by
 * OnDone, while a later OnDone runs its listener on the spot.
 */
#include "platform/engine/Operation.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/engine/EngineLog.h"

namespace citadel::engine {
namespace {

void CallContained(const Callback<>& listener) {
    try {
        listener();
    } catch (...) {
        EngineLog::LogException(std::current_exception(), "Operation.OnDone");
    }
}

}  // namespace

void Operation::OnDone(Callback<> listener) {
    if (!listener) return;
    if (_done) {
        CallContained(listener);
        return;
    }
    _listeners.push_back(std::move(listener));
}

void Operation::SetProgress(float value) {
    // The negated comparison drops NaN along with negative values.
    if (_done || !(value >= 0.0f)) return;
    _progress = std::max(_progress, std::min(value, 1.0f));
}

void Operation::Finish(std::string error) {
    if (_done) return;
    // Set before the listeners run, so a listener registered from inside one of them is called at
    // once instead of being queued.
    _done = true;
    _progress = 1.0f;
    _error = std::move(error);
    // A listener may drop the last outside reference to this operation.
    const auto listeners = std::exchange(_listeners, {});
    for (const auto& listener : listeners) CallContained(listener);
}

}  // namespace citadel::engine

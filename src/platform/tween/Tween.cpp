/*
 * Runs the life of a tween and the list that drives it. A tween waits, begins once, plays its
 * loops and stops; no path makes a stopped one active again. TweenRunner passes each frame's time
 * to TweenManager::Step, which steps a copy of the list and afterwards erases the stopped tweens.
 * The list shares ownership, so a tween plays on even when its creator drops the returned pointer.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "platform/engine/EngineLog.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace citadel::tween {

namespace detail {

// Steps the tweens once per frame; its destruction (an engine reset) ends
// them all.
class TweenRunner final : public engine::Component {
protected:
    void Update() override { TweenManager::Step(engine::Time::deltaTime()); }
    // Kills without completing, so no completion callback runs during the teardown.
    void OnDestroy() override { TweenManager::KillAll(); }
};

}  // namespace detail

namespace {

// Loop counts past this are treated alike (an endless tween at a tiny
// duration would otherwise overflow the loop index).
constexpr double kMaxLoopIndex = 1e9;

struct ManagerState {
    std::vector<std::shared_ptr<Tween>> running;
    // A handle, so it tests false once the object is destroyed and the next Add makes a new
    // runner.
    engine::Handle<detail::TweenRunner> runner;
};

// Built at first use, so it does not depend on the order in which static objects are initialised.
ManagerState& State() {
    static ManagerState state;
    return state;
}

// NaN needs its own test, since NaN < 0 is false.
float NonNegative(float seconds) { return std::isnan(seconds) || seconds < 0.0f ? 0.0f : seconds; }

void EnsureRunner() {
    auto& state = State();
    if (state.runner) return;
    engine::GameObject* go = engine::GameObject::Create("TweenManager");
    go->SetObjectFlags(engine::ObjectFlags::UnlistedUnsaved);
    engine::Object::KeepAcrossLoads(go);
    state.runner = go->AddComponent<detail::TweenRunner>();
}

// Erases from the live list, which a callback can trigger in the middle of a step. The loops below
// therefore walk a copy, whose pointers also keep the tweens alive until the loop ends.
void DropStopped() {
    std::erase_if(State().running, [](const std::shared_ptr<Tween>& t) { return !t->IsActive(); });
}

}  // namespace

// ---- Tween ----

Tween::Tween(float duration) : _duration(NonNegative(duration)) {}

Tween& Tween::SetEase(Ease ease) {
    _ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    _delay = NonNegative(seconds);
    // Before the start a new delay replaces what is left of the old one in full; afterwards only
    // the value reported by delay() changes.
    if (!_begun) _delayLeft = static_cast<double>(_delay);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    _loops = loops < 0 ? -1 : std::max(loops, 1);
    _loopType = type;
    return *this;
}

Tween& Tween::SetTarget(const engine::Object* target) {
    // Kept apart from the handle to tell a tween that never had a target from one whose target is
    // gone, as both handles read as empty.
    _hasTarget = target != nullptr;
    _target = engine::Handle<engine::Object>(target);
    return *this;
}

Tween& Tween::OnComplete(Callback<> action) {
    if (_active) _onComplete = std::move(action);
    return *this;
}

bool Tween::HasTarget(const engine::Object* target) const {
    return target && _hasTarget && _target.Get() == target;
}

bool Tween::TargetLost() const { return _hasTarget && !_target; }

// Skips any remaining delay and loops. Begin must still run first if it has not, because the final
// value may be computed from the start value. Endless tweens are refused, having no last loop to
// end on.
bool Tween::Complete() {
    if (!_active || _loops < 0) return false;
    if (TargetLost()) {
        Stop();
        return false;
    }
    if (!_begun) {
        _begun = true;
        Begin();
    }
    Finish();
    return true;
}

bool Tween::Kill(bool complete) {
    if (!_active) return false;
    // Complete returns false for an endless tween or a lost target; the tween is then simply
    // stopped, and Kill still returns true.
    if (complete && Complete()) return true;
    Stop();
    return true;
}

void Tween::Stop() {
    _active = false;
    // A stopped tween never calls back: let go of the callback (and of the
    // script function it may hold) now rather than when the tween goes.
    _onComplete = nullptr;
}

void Tween::Step(double seconds) {
    if (!_active) return;
    if (TargetLost()) {
        Stop();
        return;
    }
    if (_delayLeft > 0.0) {
        _delayLeft -= seconds;
        if (_delayLeft > 0.0) return;
        // The time left over after the delay counts towards the first loop: with 0.1 s to wait and
        // a step of 0.25 s, 0.15 s is played now.
        seconds = -_delayLeft;
        _delayLeft = 0.0;
    }
    if (!_begun) {
        _begun = true;
        Begin();
    }
    _elapsed += seconds;
    const double length = static_cast<double>(_duration);
    // A duration of 0 ends here at once, since 0 >= 0. Three loops of 2 s end at 6 s.
    if (_loops >= 0 && _elapsed >= length * _loops) {
        Finish();
        return;
    }
    // Only an endless tween of no length gets here. It holds its end value, and the division below
    // is avoided.
    if (length <= 0.0) {
        Sample(1.0, 0);
        return;
    }
    // At 5 s with a length of 2 s, loop is 2 and the share is (5 - 4) / 2 = 0.5.
    const double loop = std::min(std::floor(_elapsed / length), kMaxLoopIndex);
    Sample((_elapsed - loop * length) / length, static_cast<int>(loop));
}

void Tween::Sample(double share, int loop) {
    // Odd loops run time backwards before the ease is applied, so the way back retraces the same
    // curve. After two yoyo loops the final value is the start value again.
    const bool backwards = _loopType == LoopType::Yoyo && loop % 2 == 1;
    const float at = static_cast<float>(backwards ? 1.0 - share : share);
    Apply(Evaluate(_ease, at), _loopType == LoopType::Incremental ? loop : 0);
}

void Tween::Finish() {
    // The loop count is at least 1 here, as endless tweens never finish. With three incremental
    // loops the shift is 2 and the eased share 1, so the value ends three changes from the start.
    Sample(1.0, _loops - 1);
    // Both flags are set before the callback, so it sees a completed tween, and a Kill or Complete
    // from inside it returns false.
    _complete = true;
    _active = false;
    // Taken out first: the callback may set a new one or kill this tween.
    const Callback<> action = std::move(_onComplete);
    _onComplete = nullptr;
    try {
        action();
    } catch (...) {
        engine::EngineLog::LogException(std::current_exception(), "Tween.OnComplete");
    }
}

// ---- TweenManager ----

std::shared_ptr<Tween> TweenManager::Add(std::shared_ptr<Tween> tween) {
    if (!tween) return tween;
    EnsureRunner();
    State().running.push_back(tween);
    return tween;
}

// The count includes tweens that were completed on request as well as those just stopped.
int TweenManager::Kill(const engine::Object* target, bool complete) {
    if (!target) return 0;
    const auto snapshot = State().running;
    int killed = 0;
    for (const auto& t : snapshot)
        if (t->HasTarget(target) && t->Kill(complete)) ++killed;
    DropStopped();
    return killed;
}

int TweenManager::KillAll(bool complete) {
    const auto snapshot = State().running;
    int killed = 0;
    for (const auto& t : snapshot)
        if (t->Kill(complete)) ++killed;
    DropStopped();
    return killed;
}

void TweenManager::Step(float seconds) {
    const auto snapshot = State().running;
    for (const auto& t : snapshot) {
        // One try for each tween, so a failing one does not keep the rest from stepping. A tween
        // killed earlier in the same pass is still in the copy, but its Step returns at once.
        try {
            t->Step(static_cast<double>(NonNegative(seconds)));
        } catch (...) {
            t->Stop();
            engine::EngineLog::LogException(std::current_exception(), "Tween.Step");
        }
    }
    DropStopped();
}

// Counts rather than taking the list's size: a tween killed directly through Tween::Kill stays in
// the list until the next drop.
int TweenManager::ActiveCount() {
    const auto& running = State().running;
    return static_cast<int>(std::count_if(running.begin(), running.end(),
                                          [](const std::shared_ptr<Tween>& t) { return t->IsActive(); }));
}

}  // namespace citadel::tween

// Tweens: values that move from where they are to an end value over a time,
// along an easing curve, stepped by frame time.
//
// A tween waits out its delay, then reads its start value and plays its
// loops. When the last loop ends it takes its final value, stops and calls
// its completion callback. Killing stops it where it is, or first completes
// it when asked to. A tween given a target (an engine object) is found by
// TweenManager::Kill(target), and stops without completing once the target
// is destroyed.
//
// TweenManager keeps every running tween in one list and steps them once per
// frame with the frame's scaled time, from a hidden object of its own
// ("TweenManager", kept across scene loads, made when the first tween
// starts). Destroying that object (an engine reset) kills every tween. Steps
// run over a snapshot of the list: a completion callback may kill any tween,
// itself included, or start new ones, which step from the next frame on. An
// exception thrown by a callback or a setter is written to the engine log and
// goes no further; a tween whose setter threw is killed. Main thread only.
#pragma once

#include <memory>

#include "platform/engine/Callback.h"
#include "platform/engine/Object.h"
#include "platform/tween/Ease.h"

namespace citadel::tween {

// How a tween plays its second and later loops: from the start again, back
// and forth, or each loop carrying on from where the previous one ended.
enum class LoopType { Restart = 0, Yoyo = 1, Incremental = 2 };

// The ease a tween has until SetEase.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

class Tween {
public:
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Settings; each returns the tween so they chain. They take effect from
    // the next step.
    Tween& SetEase(Ease ease);
    // Seconds to wait before the first loop; negative or NaN counts as 0.
    Tween& SetDelay(float seconds);
    // The number of plays: 0 counts as 1, any negative number plays endlessly.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // The engine object the tween belongs to (nullptr: none).
    Tween& SetTarget(const engine::Object* target);
    // Called once, when the tween completes (not when it is killed).
    // Ignored once the tween has stopped.
    Tween& OnComplete(Callback<> action);

    float duration() const { return _duration; }
    float delay() const { return _delay; }
    Ease ease() const { return _ease; }
    // -1 for endless.
    int loops() const { return _loops; }
    LoopType loopType() const { return _loopType; }
    // Whether it still plays (neither completed nor killed).
    bool IsActive() const { return _active; }
    // Whether it reached its end, by playing out or by Complete.
    bool IsComplete() const { return _complete; }
    // Whether `target` is the live object this tween belongs to.
    bool HasTarget(const engine::Object* target) const;

    // Sends the tween to its final value, stops it and calls its completion
    // callback. False, and nothing done, when it is not active or loops
    // endlessly; a tween whose target is gone is killed instead (false).
    bool Complete();
    // Stops the tween where it is; with `complete` a finite tween is
    // completed first. False when it was not active.
    bool Kill(bool complete = false);

protected:
    // `duration` in seconds; negative or NaN counts as 0 (done at the first
    // step).
    explicit Tween(float duration);

    // Reads the start value: once, when the delay is over (or at Complete).
    virtual void Begin() = 0;
    // Sets the value at share `eased` of the way (the ease applied). `shift`
    // is the number of whole changes the loops have added before this one
    // (incremental loops; 0 otherwise).
    virtual void Apply(float eased, int shift) = 0;

private:
    friend class TweenManager;

    void Step(double seconds);
    bool TargetLost() const;
    void Stop();
    void Sample(double share, int loop);
    void Finish();

    float _duration;
    float _delay = 0.0f;
    Ease _ease = kDefaultEase;
    int _loops = 1;
    LoopType _loopType = LoopType::Restart;
    bool _hasTarget = false;
    engine::Handle<engine::Object> _target;
    Callback<> _onComplete;

    double _delayLeft = 0.0;
    double _elapsed = 0.0;
    bool _begun = false;
    bool _active = true;
    bool _complete = false;
};

class TweenManager {
public:
    // Puts `tween` into the running list (it plays from the next step) and
    // makes the stepping object when there is none. Returns `tween`.
    static std::shared_ptr<Tween> Add(std::shared_ptr<Tween> tween);
    // Kills every running tween of `target`, completing each first when
    // `complete`. Returns the number killed (0 for nullptr).
    static int Kill(const engine::Object* target, bool complete = false);
    // Kills every running tween (completing finite ones first when asked).
    static int KillAll(bool complete = false);
    // Advances every running tween by `seconds`. The stepping object calls it
    // with Time::deltaTime() once per frame.
    static void Step(float seconds);
    static int ActiveCount();
};

}  // namespace citadel::tween

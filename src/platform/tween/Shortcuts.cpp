/*
 * Builds tweens over getter and setter pairs, transforms and audio sources, and passes each to
 * TweenManager. Simple values go through Start, which wraps two lambdas in a ValueTween; turning
 * and hopping have Tween subclasses of their own because they need more than a straight blend of
 * two values. Start values are read in Begin, after any delay, so a tween sets off from where its
 * target is by then. Targets are held by Handle and looked up again at each read or write.
 */
#include "platform/tween/Shortcuts.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/AudioSource.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Transform.h"
#include "platform/tween/detail/ValueTween.h"

namespace citadel::tween {
namespace {

using engine::Handle;
using engine::Transform;
using engine::Vector3;

// Halves to even, as the engine rounds.
Vector3 Snap(Vector3 v) { return {std::nearbyint(v.x), std::nearbyint(v.y), std::nearbyint(v.z)}; }

// Callers name T themselves, because it cannot be deduced from a lambda passed as std::function. A
// null target leaves the tween without one.
template <class T>
std::shared_ptr<Tween> Start(std::function<T()> get, std::function<void(T)> set, T end, float duration,
                             const engine::Object* target) {
    auto tween = std::make_shared<detail::ValueTween<T>>(std::move(get), std::move(set), end, duration);
    tween->SetTarget(target);
    return TweenManager::Add(std::move(tween));
}

// The setters go through a handle: a tween never writes to a destroyed
// transform, even from a callback that destroyed it mid-step.
std::shared_ptr<Tween> MoveTween(Transform& target, Vector3 end, float duration, bool snapping, bool local) {
    // Captured by value in both lambdas, which outlive this call; a captured reference to the
    // transform could dangle.
    const Handle<Transform> t(&target);
    auto get = [t, local] {
        Transform* tr = t.Get();
        return !tr ? Vector3() : local ? tr->localPosition() : tr->position();
    };
    auto set = [t, local, snapping](Vector3 v) {
        Transform* tr = t.Get();
        if (!tr) return;
        // Only the written value is rounded. The tween's own start and change stay exact, so
        // rounding does not build up: from 0 to 3, a share of 0.4 writes 1 and a share of 0.6
        // writes 2.
        if (snapping) v = Snap(v);
        if (local) tr->SetLocalPosition(v);
        else tr->SetPosition(v);
    };
    return Start<Vector3>(get, set, end, duration, &target);
}

// Euler angles lerped from the start towards the end, each moved by its
// shortest signed difference.
class RotateTween final : public Tween {
public:
    RotateTween(Transform& target, Vector3 end, float duration) : Tween(duration), _target(&target), _end(end) {}

protected:
    void Begin() override {
        if (Transform* t = _target.Get()) _start = t->eulerAngles();
        // From 350 to 10 degrees the change is +20, not -340. The tween therefore ends by setting
        // 370, the same direction as 10.
        _change = {engine::MathUtil::DeltaAngle(_start.x, _end.x), engine::MathUtil::DeltaAngle(_start.y, _end.y),
                   engine::MathUtil::DeltaAngle(_start.z, _end.z)};
    }
    // Each finished incremental loop adds a whole change: with a change of 20 and shift 2, the
    // loop begins 40 degrees past the start.
    void Apply(float eased, int shift) override {
        if (Transform* t = _target.Get())
            t->SetEulerAngles(_start + _change * static_cast<float>(shift) + _change * eased);
    }

private:
    Handle<Transform> _target;
    Vector3 _end;
    Vector3 _start;
    Vector3 _change;
};

// The straight line from start to end plus, on y, one parabola per hop:
// 4 u (1 - u) over each hop's share u, peaking at jumpPower.
class JumpTween final : public Tween {
public:
    // At least one hop: with zero, u would stay 0 and the target would never rise.
    JumpTween(Transform& target, Vector3 end, float power, int jumps, float duration, bool snapping)
        : Tween(duration), _target(&target), _end(end), _power(power), _jumps(std::max(jumps, 1)),
          _snapping(snapping) {}

protected:
    void Begin() override {
        if (Transform* t = _target.Get()) _start = t->position();
    }
    void Apply(float eased, int shift) override {
        Transform* t = _target.Get();
        if (!t) return;
        const Vector3 change = _end - _start;
        Vector3 at = _start + change * static_cast<float>(shift) + change * eased;
        const float hops = eased * static_cast<float>(_jumps);
        // The share within the current hop. With two jumps, an eased share of 0.25 gives hops =
        // 0.5 and u = 0.5, the top of the first hop; at 0.5 and 1 u is 0, back on the line. Using
        // floor keeps u from going negative when an ease dips below 0.
        const float u = hops - std::floor(hops);
        at.y += _power * 4.0f * u * (1.0f - u);
        // Snapping comes after the hop is added, so the height is rounded too.
        t->SetPosition(_snapping ? Snap(at) : at);
    }

private:
    Handle<Transform> _target;
    Vector3 _end;
    float _power;
    int _jumps;
    bool _snapping;
    Vector3 _start;
};

}  // namespace

// With no target, nothing ties the tween to the life of what `get` and `set` refer to. The caller
// must keep that alive, set a target or kill the tween in time.
std::shared_ptr<Tween> To(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
    return Start<float>(std::move(get), std::move(set), end, duration, nullptr);
}

std::shared_ptr<Tween> To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end,
                          float duration) {
    return Start<Vector3>(std::move(get), std::move(set), end, duration, nullptr);
}

std::shared_ptr<Tween> MoveTo(Transform& target, Vector3 end, float duration, bool snapping) {
    return MoveTween(target, end, duration, snapping, false);
}

std::shared_ptr<Tween> LocalMoveTo(Transform& target, Vector3 end, float duration, bool snapping) {
    return MoveTween(target, end, duration, snapping, true);
}

std::shared_ptr<Tween> LocalMoveYTo(Transform& target, float end, float duration, bool snapping) {
    const Handle<Transform> t(&target);
    auto get = [t] { return t ? t->localPosition().y : 0.0f; };
    auto set = [t, snapping](float y) {
        Transform* tr = t.Get();
        if (!tr) return;
        // The position is read afresh at each write, so x and z keep whatever other code has set
        // meanwhile.
        Vector3 p = tr->localPosition();
        p.y = snapping ? std::nearbyint(y) : y;
        tr->SetLocalPosition(p);
    };
    return Start<float>(get, set, end, duration, &target);
}

std::shared_ptr<Tween> ScaleTo(Transform& target, float end, float duration) {
    const Handle<Transform> t(&target);
    // The start may differ per axis; each axis then runs from its own scale to the common end.
    auto get = [t] { return t ? t->localScale() : Vector3(); };
    auto set = [t](Vector3 s) {
        if (Transform* tr = t.Get()) tr->SetLocalScale(s);
    };
    return Start<Vector3>(get, set, Vector3(end, end, end), duration, &target);
}

std::shared_ptr<Tween> RotateTo(Transform& target, Vector3 end, float duration) {
    auto tween = std::make_shared<RotateTween>(target, end, duration);
    // The target is set before Add, so the tween never sits in the running list without it.
    tween->SetTarget(&target);
    return TweenManager::Add(std::move(tween));
}

std::shared_ptr<Tween> JumpTo(Transform& target, Vector3 end, float jumpPower, int numJumps, float duration,
                              bool snapping) {
    auto tween = std::make_shared<JumpTween>(target, end, jumpPower, numJumps, duration, snapping);
    tween->SetTarget(&target);
    return TweenManager::Add(std::move(tween));
}

std::shared_ptr<Tween> VolumeTo(engine::AudioSource& target, float end, float duration) {
    const Handle<engine::AudioSource> a(&target);
    auto get = [a] { return a ? a->volume() : 0.0f; };
    // The value goes on as computed, so an overshooting ease such as OutBack can pass a volume
    // beyond `end`.
    auto set = [a](float v) {
        if (engine::AudioSource* source = a.Get()) source->SetVolume(v);
    };
    return Start<float>(get, set, end, duration, &target);
}

}  // namespace citadel::tween

// A tween of one value read and written through a getter and a setter. T
// needs T + T, T - T and T * float (float, Vector3).
#pragma once

#include <functional>
#include <utility>

#include "platform/tween/Tween.h"

namespace citadel::tween::detail {

template <class T>
class ValueTween final : public Tween {
public:
    ValueTween(std::function<T()> get, std::function<void(T)> set, T end, float duration)
        : Tween(duration), _get(std::move(get)), _set(std::move(set)), _end(end) {}

protected:
    void Begin() override { _start = _get(); }
    void Apply(float eased, int shift) override {
        const T change = _end - _start;
        _set(_start + change * static_cast<float>(shift) + change * eased);
    }

private:
    std::function<T()> _get;
    std::function<void(T)> _set;
    T _start{};
    T _end;
};

}  // namespace citadel::tween::detail

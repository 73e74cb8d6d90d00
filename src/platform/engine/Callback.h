// Callback<Args...>: a callable with an identity, so that a list can remove
// "the same" callback it was given earlier. Two callbacks are equal when they
// name the same target and the same function:
//   - Bind(obj, &T::Method): target obj, function &T::Method;
//   - a plain function pointer: no target, that function;
//   - FromIdentity(fn, target, key): an explicit identity, used by the Lua
//     bridge (target = the state, key = the Lua function) so that two wrappers
//     of one Lua function compare equal;
//   - any other callable: equal only to copies of itself.
// An empty callback does nothing when called.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace citadel {

namespace detail {
inline std::uintptr_t NextCallbackIdentity() {
    static std::atomic<std::uintptr_t> next{1};
    return next.fetch_add(1);
}
}  // namespace detail

template <class... Args>
class Callback {
public:
    using Function = std::function<void(Args...)>;
    using Key = std::array<unsigned char, 2 * sizeof(void*)>;

    Callback() = default;
    Callback(std::nullptr_t) {}

    // A free function: identity is the function itself.
    Callback(void (*fn)(Args...)) : _fn(fn ? std::make_shared<const Function>(fn) : nullptr) {
        std::memcpy(_key.data(), &fn, sizeof fn);
        _kind = Kind::Free;
    }

    // Any other callable: equal only to copies of this Callback.
    template <class F,
              class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Callback> &&
                                       !std::is_convertible_v<F, void (*)(Args...)> &&
                                       std::is_invocable_v<F&, Args...>>>
    Callback(F&& f) : _fn(std::make_shared<const Function>(std::forward<F>(f))) {
        const std::uintptr_t id = detail::NextCallbackIdentity();
        std::memcpy(_key.data(), &id, sizeof id);
        _kind = Kind::Unique;
    }

    // A method bound to an object: identity is (object, method).
    template <class T>
    static Callback Bind(T* target, void (T::*method)(Args...)) {
        Callback cb;
        cb._fn = std::make_shared<const Function>(
            [target, method](Args... args) { (target->*method)(std::forward<Args>(args)...); });
        cb._target = target;
        static_assert(sizeof method <= sizeof(Key));
        std::memcpy(cb._key.data(), &method, sizeof method);
        cb._kind = Kind::Bound;
        return cb;
    }

    // An explicit identity (target, key), for wrappers of foreign functions.
    static Callback FromIdentity(Function fn, const void* target, std::uintptr_t key) {
        Callback cb;
        cb._fn = std::make_shared<const Function>(std::move(fn));
        cb._target = target;
        std::memcpy(cb._key.data(), &key, sizeof key);
        cb._kind = Kind::Explicit;
        return cb;
    }

    void operator()(Args... args) const {
        if (_fn && *_fn) (*_fn)(std::forward<Args>(args)...);
    }

    explicit operator bool() const { return _fn && *_fn; }
    const void* Target() const { return _target; }

    friend bool operator==(const Callback& a, const Callback& b) {
        if (!a._fn || !b._fn) return !a._fn && !b._fn;
        return a._kind == b._kind && a._target == b._target && a._key == b._key;
    }

private:
    enum class Kind : std::uint8_t { None, Free, Unique, Bound, Explicit };

    std::shared_ptr<const Function> _fn;
    const void* _target = nullptr;
    Key _key{};
    Kind _kind = Kind::None;
};

}  // namespace citadel

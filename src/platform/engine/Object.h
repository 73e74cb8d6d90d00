// Engine objects and the handles that refer to them.
//
// Every Object gets a slot in one handle table when it is made. A Handle<T>
// holds (slot, generation); destroying the object empties the slot and bumps
// its generation, so every handle that still names it reads as missing from
// then on, and a reused slot never answers to an old handle. The table
// belongs to the main thread: objects, handles and destroys are main-thread
// only.
//
// Destroy(obj) is deferred: the object stays usable until the end of the
// current frame (or, given a delay, until that much frame time has passed),
// then it is destroyed with its notifications. DestroyNow(obj)
// destroys at once. Destroying twice is a no-op. Memory outlives the
// destroy while a caller still holds shared ownership (a pass in progress
// keeps each object it calls alive), so a callback that destroys its own
// object returns safely; the object reads as destroyed meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace citadel::engine {

class Object;

// Process-unique object id (never reused while the process runs).
using InstanceId = std::int32_t;

namespace detail {
struct HandleKey {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;  // 0 never names a live object
};
// The live object in the slot, or nullptr when the key is stale or empty.
Object* ResolveHandle(HandleKey key);
}  // namespace detail

class Object : public std::enable_shared_from_this<Object> {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    InstanceId instanceId() const { return _instanceId; }
    virtual const std::string& name() const { return _name; }
    virtual void SetName(std::string name) { _name = std::move(name); }

    // True once the object has been destroyed (immediately or at the end of
    // the frame of a deferred Destroy). Only meaningful while the caller
    // still owns the memory (shared_ptr); otherwise use a Handle.
    bool IsDestroyed() const { return _destroyed; }
    // Whether a destroy of this object is under way or done; adding to a
    // dying object is refused.
    bool IsDying() const { return _destroying || _destroyed; }

    // Schedules `obj` for destruction at the end of the current frame, or
    // after `delaySeconds` of scaled frame time. nullptr, an object already
    // destroyed or already scheduled (at an earlier time) is left alone.
    // Outside a running frame driver the destroy happens at the end of the
    // next frame that runs.
    static void Destroy(Object* obj, float delaySeconds = 0.0f);
    // Destroys `obj` now: notifications run, handles go stale. nullptr and
    // already destroyed objects are ignored.
    static void DestroyNow(Object* obj);
    // Keeps the root object of `obj` (a GameObject or the GameObject of a
    // Component) across scene loads.
    static void KeepAcrossLoads(Object* obj);

    // Whether the handle table still holds this object: true until destroyed.
    static bool IsAlive(const Object* obj) { return obj && !obj->_destroyed; }

protected:
    Object();
    explicit Object(std::string name);

    // Runs the type's destroy work (notifications, removal from owners).
    // Called once, by DestroyNow, before the handle goes stale. False
    // refuses the destroy (the object stays alive).
    virtual bool OnObjectDestroy() { return true; }

private:
    template <class T>
    friend class Handle;
    friend void RunDeferredDestroys();

    void Unregister();

    std::string _name;
    InstanceId _instanceId;
    detail::HandleKey _key;
    bool _destroying = false;
    bool _destroyed = false;
};

// Runs the deferred destroys that are due (the frame driver calls this at
// the end of every frame). Main thread only.
void RunDeferredDestroys();

// A non-owning, liveness-checked reference to an Object of type T. Reads as
// missing (Get() == nullptr, false in a condition) once the object is
// destroyed, never dangles. Cheap to copy; compare by identity.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    // A handle to `obj` (nullptr or a destroyed object gives an empty handle).
    Handle(const T* obj) {
        if (obj && !obj->Object::_destroyed) _key = static_cast<const Object*>(obj)->_key;
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Handle(const Handle<U>& other) : Handle(other.Get()) {}

    // The object, or nullptr when it was destroyed. The pointer is valid
    // until the object is destroyed; do not keep it across frames.
    T* Get() const {
        Object* o = detail::ResolveHandle(_key);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    // Shared ownership of the live object (nullptr when destroyed), for
    // callers that must keep the memory across a call that may destroy it.
    std::shared_ptr<T> Lock() const {
        T* o = Get();
        return o ? std::static_pointer_cast<T>(static_cast<Object*>(o)->shared_from_this()) : nullptr;
    }

    friend bool operator==(const Handle& a, const Handle& b) {
        return a._key.slot == b._key.slot && a._key.generation == b._key.generation;
    }

private:
    detail::HandleKey _key;
};

}  // namespace citadel::engine

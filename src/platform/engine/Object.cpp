// The handle table: one slot per live object. A slot's generation moves on
// when its object is destroyed, so old handles stop resolving; freed slots
// are reused for new objects under the new generation.
#include "platform/engine/Object.h"

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Task.h"
#include "platform/engine/Time.h"

namespace citadel::engine {
namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

struct HandleTable {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never used
    std::vector<std::uint32_t> free;
    std::uint32_t nextInstanceId = 1;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

struct DeferredDestroy {
    Handle<Object> target;
    double due;
};

std::vector<DeferredDestroy>& Deferred() {
    static std::vector<DeferredDestroy> list;
    return list;
}

}  // namespace

namespace detail {
Object* ResolveHandle(HandleKey key) {
    auto& slots = Table().slots;
    if (key.generation == 0 || key.slot >= slots.size()) return nullptr;
    const Slot& s = slots[key.slot];
    return s.generation == key.generation ? s.object : nullptr;
}
}  // namespace detail

Object::Object() : Object(std::string()) {}

Object::Object(std::string name) : _name(std::move(name)) {
    auto& t = Table();
    _instanceId = static_cast<InstanceId>(t.nextInstanceId & 0x7fffffffu);
    t.nextInstanceId = t.nextInstanceId >= 0x7fffffffu ? 1u : t.nextInstanceId + 1u;
    std::uint32_t slot;
    if (!t.free.empty()) {
        slot = t.free.back();
        t.free.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    t.slots[slot].object = this;
    _key = {slot, t.slots[slot].generation};
}

Object::~Object() { Unregister(); }

void Object::Unregister() {
    if (_key.generation == 0) return;
    auto& t = Table();
    Slot& s = t.slots[_key.slot];
    if (s.generation == _key.generation) {
        s.object = nullptr;
        s.generation = s.generation == 0xffffffffu ? 1u : s.generation + 1u;
        t.free.push_back(_key.slot);
    }
    _key.generation = 0;
}

void Object::Destroy(Object* obj, float delaySeconds) {
    if (!obj || obj->IsDying()) return;
    const double delay = delaySeconds > 0.0f ? static_cast<double>(delaySeconds) : 0.0;
    Deferred().push_back({Handle<Object>(obj), Time::preciseTime() + delay});
}

void Object::DestroyNow(Object* obj) {
    if (!obj || obj->IsDying()) return;
    // Keeps the memory for the length of the destroy even when the last
    // owner lets go of it on the way.
    const auto keep = obj->weak_from_this().lock();
    obj->_destroying = true;
    if (!obj->OnObjectDestroy()) {
        obj->_destroying = false;
        return;
    }
    obj->_destroyed = true;
    obj->_destroying = false;
    Tasks::StopAllOwnedBy(obj);
    obj->Unregister();
}

void Object::KeepAcrossLoads(Object* obj) {
    if (!IsAlive(obj)) return;
    GameObject* go = dynamic_cast<GameObject*>(obj);
    if (!go) {
        if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
    }
    if (!go) return;
    GameObject* root = go->transform()->root()->gameObject();
    root->_sceneHandle = SceneManager::KeptScene().handle;
}

void RunDeferredDestroys() {
    auto& list = Deferred();
    // A destroy may schedule more (an OnDestroy destroying others); those
    // that are due run in the same pass.
    for (;;) {
        const double now = Time::preciseTime();
        std::vector<Handle<Object>> due;
        std::erase_if(list, [&](const DeferredDestroy& d) {
            if (!d.target) return true;
            if (d.due > now) return false;
            due.push_back(d.target);
            return true;
        });
        if (due.empty()) return;
        for (const auto& h : due) Object::DestroyNow(h.Get());
    }
}

namespace detail {
void ClearDeferredDestroys() { Deferred().clear(); }
}  // namespace detail

}  // namespace citadel::engine

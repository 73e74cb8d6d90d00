// The components of one type that are enabled on active objects, in the
// order they were enabled: each adds itself in OnEnable and leaves in
// OnDisable; destroyed ones read as gone. Main thread only.
#pragma once

#include <vector>

#include "platform/engine/Object.h"

namespace citadel::engine {

template <class T>
class EnabledList {
public:
    void Add(const T* item) { _items.emplace_back(item); }
    void Remove(const T* item) { std::erase(_items, Handle<T>(item)); }
    std::vector<T*> Live() {
        std::erase_if(_items, [](const Handle<T>& h) { return !h; });
        std::vector<T*> out;
        out.reserve(_items.size());
        for (const auto& h : _items) out.push_back(h.Get());
        return out;
    }
    // The same as handles, for passes whose calls may destroy members of
    // the list: each handle reads as gone once its component is.
    std::vector<Handle<T>> Snapshot() {
        std::erase_if(_items, [](const Handle<T>& h) { return !h; });
        return _items;
    }

private:
    std::vector<Handle<T>> _items;
};

}  // namespace citadel::engine

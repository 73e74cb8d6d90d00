// Copies of object trees.
//
// Instantiate copies an object with all its descendants: names, tags,
// layers, activity, hide flags, local placement and every component whose
// type has a copy rule (Component::CopyForClone; a type without one is
// left out of the copy, with a log line). The whole copy is built while
// dormant; then every copied component's references into the original
// tree are moved to their copies (Component::RemapReferences), and only
// then does the copy wake: Awake and OnEnable run once the tree is
// complete, so a component's Awake sees its finished siblings and
// children. References to objects outside the original tree stay.
//
// The copy is a new root of the active scene (or a child of `parent`);
// without a parent it takes the original's world placement. Main thread
// only.
#pragma once

#include <utility>
#include <vector>

#include "platform/engine/GameObject.h"

namespace citadel::engine {

// Original objects of a cloned tree (game objects, transforms, components)
// and their copies.
class CloneMap {
public:
    void Add(const Object* original, Object* copy) {
        _copies.emplace_back(original, copy);
        _sorted = false;
    }
    // The copy of `original` when it was copied, else `original` itself.
    // (The table is sorted on the first lookup: most copies never look.)
    Object* Map(const Object* original) const;
    template <class T>
    T* Map(T* original) const {
        return static_cast<T*>(Map(static_cast<const Object*>(original)));
    }
    template <class T>
    Handle<T> Map(const Handle<T>& original) const {
        return Handle<T>(Map(original.Get()));
    }
    std::size_t size() const { return _copies.size(); }

private:
    mutable std::vector<std::pair<const Object*, Object*>> _copies;
    mutable bool _sorted = true;
};

// How the root of a copy differs from its original (the dormant trees of
// prefabs keep their root switched off and hidden).
struct CloneRoot {
    bool active = true;
    ObjectFlags objectFlags = ObjectFlags::None;
};

// Copies `original` and its descendants (see above). nullptr when the
// original is destroyed.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
// The same with the root's activity and hide flags given.
GameObject* Instantiate(const GameObject& original, Transform* parent, const CloneRoot& root);

// Copies the object `component` is on, with its descendants, and answers
// the copy of `component` (nullptr when its type has no copy rule).
template <class T>
T* Instantiate(const T& component, Transform* parent = nullptr) {
    static_assert(std::is_base_of_v<Component, T>);
    GameObject* go = component.gameObject();
    if (!go) return nullptr;
    const auto originals = go->template GetComponents<T>();
    GameObject* copy = Instantiate(*go, parent);
    if (!copy) return nullptr;
    const auto copies = copy->template GetComponents<T>();
    for (std::size_t i = 0; i < originals.size() && i < copies.size(); ++i)
        if (originals[i] == &component) return copies[i];
    return nullptr;
}

}  // namespace citadel::engine

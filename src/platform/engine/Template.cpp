/*
 * Builds a copy of an object tree while it is switched off, then rewires and wakes it. The copier
 * walks the tree depth first and records each original beside its copy in a table. Instantiate
 * then places the root, has the copied components look up their references in that table, and
 * activates the root last. Placement and lookups rely on the walk having finished.
 */
#include "platform/engine/Template.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/EngineLog.h"

namespace citadel::engine {

Object* CloneMap::Map(const Object* original) const {
    if (!_sorted) {
        // A const lookup may reorder the table here; a later Add clears the flag, so the next
        // lookup sorts again.
        std::sort(_copies.begin(), _copies.end());
        _sorted = true;
    }
    const auto found = std::lower_bound(_copies.begin(), _copies.end(), original,
                                        [](const auto& pair, const Object* o) { return pair.first < o; });
    // A miss hands the original back, which is how references leading outside the tree survive.
    return found != _copies.end() && found->first == original ? found->second : const_cast<Object*>(original);
}

struct TreeCloner {
    CloneMap map;
    std::vector<Component*> copies;
    std::set<std::string> skippedTypes;

    // A dormant copy of `original` (and its subtree) under `parent`.
    GameObject* CopyObject(const GameObject& original, Transform* parent) {
        GameObject* copy = GameObject::Create(original.name());
        // A fresh object under a dormant parent: linked directly, with
        // nothing to keep in place and nothing to notify.
        if (parent) {
            copy->_transform->_parent = parent;
            parent->_children.push_back(copy->_transform);
        }
        // Only the root is forced off, which keeps everything below it dormant; children take
        // their own flag now.
        copy->_activeSelf = parent ? original._activeSelf : false;
        copy->_layer = original._layer;
        copy->_tag = original._tag;
        copy->_objectFlags = original._objectFlags;
        const Transform& from = *original._transform;
        Transform& to = *copy->_transform;
        to.SetLocalPosition(from.localPosition());
        to.SetLocalRotation(from.localRotation());
        to.SetLocalScale(from.localScale());
        map.Add(&original, copy);
        map.Add(&from, &to);
        for (const auto& c : original._components) {
            // The transform is skipped because the new object already has one, filled in above.
            if (c.get() == original._transform || c->IsDying()) continue;
            std::shared_ptr<Component> componentCopy = c->CopyForClone();
            if (!componentCopy) {
                skippedTypes.insert(c->TypeName());
                continue;
            }
            // Recorded before Attach, since the move leaves componentCopy empty.
            map.Add(c.get(), componentCopy.get());
            copies.push_back(componentCopy.get());
            copy->Attach(std::move(componentCopy));
        }
        // Visiting children in order makes the copies append in the same sibling order.
        for (const Transform* child : from.children())
            if (!child->IsDying()) CopyObject(*child->gameObject(), &to);
        return copy;
    }
};

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    return Instantiate(original, parent, CloneRoot{original.activeSelf(), original.objectFlags()});
}

GameObject* Instantiate(const GameObject& original, Transform* parent, const CloneRoot& root) {
    if (original.IsDying() || (parent && parent->IsDying())) return nullptr;
    TreeCloner cloner;
    GameObject* copy = cloner.CopyObject(original, nullptr);
    // Holds the copy's memory until return, because waking it may run component code that destroys
    // it.
    const auto keep = copy->weak_from_this().lock();
    copy->SetObjectFlags(root.objectFlags);
    Transform* t = copy->transform();
    if (parent) {
        t->SetParent(parent, false);
    } else {
        // The copied local values were relative to the original's parent. With that parent at x =
        // 5, unrotated and unscaled, a local x of 1 becomes 6 here.
        t->SetPosition(original.transform()->position());
        t->SetRotation(original.transform()->rotation());
        t->SetLocalScale(original.transform()->lossyScale());
    }
    for (Component* c : cloner.copies) c->RemapReferences(cloner.map);
    for (const std::string& type : cloner.skippedTypes)
        EngineLog::Log("Instantiate(" + original.name() + "): " + type + " has no copy rule and is left out");
    copy->SetActive(root.active);
    return GameObject::IsAlive(copy) ? copy : nullptr;
}

}  // namespace citadel::engine

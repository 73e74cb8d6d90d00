// GameObject: a named scene object that carries components.
//
// Ownership: the scene registry owns every GameObject (shared ownership
// internally). GameObject::Create returns a non-owning pointer that stays
// valid until the object is destroyed; keep a Handle<GameObject> (or
// Handle<YourComponent>) for anything that outlives the current call. A
// GameObject owns its components and its Transform; destroying it destroys
// its children too.
//
// Activity: activeSelf is the object's own switch; activeInTree is
// true when it and all its parents are active. Components of inactive
// objects get no notifications other than OnDisable/OnDestroy.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace citadel::engine {

// How an object is treated by listings and scene loads.
enum class ObjectFlags : unsigned {
    None = 0,
    Unlisted = 1u << 0,  // left out of scene listings
    Unsaved = 1u << 1,   // never saved with a scene, never unloaded by a scene load
    UnlistedUnsaved = (1u << 0) | (1u << 1),
};
constexpr ObjectFlags operator|(ObjectFlags a, ObjectFlags b) {
    return static_cast<ObjectFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasFlag(ObjectFlags set, ObjectFlags flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) == static_cast<unsigned>(flag);
}

struct Scene;

class GameObject final : public Object {
public:
    // Makes a new active root object in the active scene with a Transform.
    // Never fails. The pointer is non-owning (see above).
    static GameObject* Create(std::string name = "GameObject");

    ~GameObject() override;

    Transform* transform() const { return _transform; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInTree() const;
    // Switches the object; components whose active state changes get
    // OnEnable/OnDisable (and Awake the first time).
    void SetActive(bool active);

    // Layer index 0..31; values outside are refused (error logged).
    int layer() const { return _layer; }
    void SetLayer(int layer);

    ObjectFlags objectFlags() const { return _objectFlags; }
    void SetObjectFlags(ObjectFlags flags) { _objectFlags = flags; }

    // A label that finds the object without knowing its name or place
    // ("MainCamera"); "" (no tag) until set.
    const std::string& tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool HasTag(std::string_view tag) const { return !tag.empty() && _tag == tag; }

    // The scene this object's root belongs to.
    Scene scene() const;

    // Adds a new T (default-constructed). On an active object Awake and
    // OnEnable run before this returns. Returns nullptr when this object is
    // destroyed. Adding a Transform is refused (nullptr): there is one.
    template <class T>
    T* AddComponent() {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
        if constexpr (std::is_same_v<T, Transform>) {
            return nullptr;
        } else {
            return static_cast<T*>(AttachNew(std::make_shared<T>()));
        }
    }

    // The first component of type T (or derived), nullptr when none.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : _components)
            if (!c->IsDestroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : _components)
            if (!c->IsDestroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // The first T on this object or, depth first, its children (inactive
    // ones only with includeInactive).
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInTree())
            if (T* t = GetComponent<T>()) return t;
        for (Transform* child : _transform->children())
            if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Adds a component of the type registered under `typeName` (see
    // RegisterComponentType), as AddComponent<T> does. nullptr when no type
    // has that name or this object is destroyed.
    Component* AddComponent(std::string_view typeName);
    // Makes a component type creatable by name (scripts name types by
    // text). A second registration of a name replaces the first.
    static void RegisterComponentType(std::string typeName, std::function<std::shared_ptr<Component>()> make);
    // Whether a type is registered under `typeName`.
    static bool IsComponentType(std::string_view typeName);
    template <class T>
    static void RegisterComponentType(std::string typeName) {
        static_assert(std::is_base_of_v<Component, T> && !std::is_same_v<T, Transform>);
        RegisterComponentType(std::move(typeName), [] { return std::make_shared<T>(); });
    }

    // Every T on this object and its descendants, depth first (inactive
    // objects and their subtrees only with includeInactive).
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // Every live component, Transform first, in the order they were added.
    std::vector<Component*> GetAllComponents() const;

    // Finds an active object by name among all loaded objects, or by path
    // "a/b/c" from a root named "a" ("/a/b" the same). nullptr when none.
    static GameObject* Find(std::string_view nameOrPath);
    // Every live object, roots and children, in creation order.
    static std::vector<GameObject*> AllObjects();
    // The first active object carrying `tag`, in creation order; nullptr
    // when none does or `tag` is "".
    static GameObject* FindByTag(std::string_view tag);
    // Every active object carrying `tag`, in creation order.
    static std::vector<GameObject*> FindAllByTag(std::string_view tag);

private:
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInTree()) return;
        for (T* t : GetComponents<T>()) out.push_back(t);
        for (Transform* child : _transform->children())
            child->gameObject()->CollectInChildren(out, includeInactive);
    }

    friend class Object;
    friend class Component;
    friend class Transform;
    friend class SceneManager;
    friend struct EngineWorld;
    friend struct ComponentCalls;
    friend struct TreeCloner;

    explicit GameObject(std::string name);
    void Attach(std::shared_ptr<Component> component);
    // Attaches a new component; nullptr when this object is destroyed or the
    // component did not survive its Awake/OnEnable.
    Component* AttachNew(std::shared_ptr<Component> component);
    void RemoveComponent(Component* component);
    bool OnObjectDestroy() override;
    // Delivers enable/disable after activeInTree may have changed.
    void RefreshActivation();

    Transform* _transform = nullptr;
    std::vector<std::shared_ptr<Component>> _components;  // [0] is the Transform
    bool _activeSelf = true;
    int _layer = 0;
    ObjectFlags _objectFlags = ObjectFlags::None;
    std::string _tag;
    int _sceneHandle = 0;  // meaningful on roots
};

}  // namespace citadel::engine

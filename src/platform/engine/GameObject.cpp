/*
 * Keeps the tree of scene objects and sends their components the lifecycle notifications. A new
 * object enters the registry in EngineWorld, and components attached to it are woken and enabled
 * once it is active in the tree. SetActive and SetParent both end in RefreshActivation, which
 * carries the change down to components and children. Per-component flags make sure a notification
 * is not repeated when these paths overlap. Component code may destroy, detach or switch objects
 * from inside a notification, so the loops here work on copies, hold shared ownership and test the
 * state again after calls. Transforms store local values and derive world values through their
 * parents.
 */
#include "platform/engine/GameObject.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <typeinfo>

#include "platform/engine/EngineLog.h"
#include "platform/engine/detail/World.h"

namespace citadel::engine {

EngineWorld& EngineWorld::Get() {
    static EngineWorld world;
    return world;
}

// ---- containment of component notifications ----

namespace {

// Logs whatever a component throws under a name such as "Player.Update" and returns normally, so
// one failing component does not stop the pass over the others.
template <class F>
void Contained(Component& c, const char* what, F&& call) {
    try {
        call();
    } catch (...) {
        EngineLog::LogException(std::current_exception(), c.TypeName() + "." + what);
    }
}

}  // namespace

void ComponentCalls::Awake(Component& c) {
    if (c._awoken) return;
    // Set before the call, so an Awake that switches its own object off and on does not run a
    // second time. An Awake that throws counts as done and is not retried.
    c._awoken = true;
    Contained(c, "Awake", [&] { c.Awake(); });
}
// Works as a pair with Disable through _enableDelivered: OnDisable is sent only after an OnEnable,
// and neither is sent twice in a row. Callers can therefore ask for the state they want without
// tracking what was sent.
void ComponentCalls::Enable(Component& c) {
    if (c._enableDelivered) return;
    c._enableDelivered = true;
    Contained(c, "OnEnable", [&] { c.OnEnable(); });
}
void ComponentCalls::Disable(Component& c) {
    if (!c._enableDelivered) return;
    c._enableDelivered = false;
    Contained(c, "OnDisable", [&] { c.OnDisable(); });
}
void ComponentCalls::Start(Component& c) {
    if (c._started) return;
    c._started = true;
    Contained(c, "Start", [&] { c.Start(); });
}
void ComponentCalls::Update(Component& c) { Contained(c, "Update", [&] { c.Update(); }); }
void ComponentCalls::LateUpdate(Component& c) { Contained(c, "LateUpdate", [&] { c.LateUpdate(); }); }
void ComponentCalls::Pause(Component& c, bool paused) {
    Contained(c, "OnPause", [&] { c.OnPause(paused); });
}
void ComponentCalls::Focus(Component& c, bool focused) {
    Contained(c, "OnFocus", [&] { c.OnFocus(focused); });
}
void ComponentCalls::Quit(Component& c) { Contained(c, "OnQuit", [&] { c.OnQuit(); }); }
void ComponentCalls::Destroyed(Component& c) {
    // A component whose object was never active had no Awake, so it gets no OnDestroy either.
    if (!c._awoken) return;
    Contained(c, "OnDestroy", [&] { c.OnDestroy(); });
}

// ---- Component ----

Component::~Component() = default;

Transform* Component::transform() const { return _gameObject ? _gameObject->transform() : nullptr; }

const std::string& Component::name() const { return _gameObject ? _gameObject->name() : Object::name(); }

void Component::SetName(std::string name) {
    if (_gameObject) _gameObject->SetName(std::move(name));
}

std::string Component::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle returns memory from malloc, so the deleter must be free. If it fails, the
    // mangled name is used. The namespace is then cut off: "citadel::engine::Transform" becomes
    // "Transform".
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string full = status == 0 && demangled ? demangled.get() : mangled;
    const auto colon = full.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

void Component::SetEnabled(bool enabled) {
    if (dynamic_cast<Transform*>(this) || _enabled == enabled || IsDying()) return;
    _enabled = enabled;
    // The flag is stored even when nothing can be sent yet. On an inactive object,
    // RefreshActivation reads it once the object becomes active.
    if (!_gameObject || !_gameObject->activeInTree() || !_awoken) return;
    // Holds the component alive while its own handler runs, since the handler may destroy it.
    const auto keep = weak_from_this().lock();
    if (enabled)
        ComponentCalls::Enable(*this);
    else
        ComponentCalls::Disable(*this);
}

bool Component::activeAndEnabled() const {
    return _enabled && _gameObject && !_gameObject->IsDying() && _gameObject->activeInTree();
}

TaskId Component::StartTask(Task task) {
    if (IsDying()) return 0;
    return Tasks::Start(std::move(task), this);
}

void Component::StopTask(TaskId id) {
    // Only this component's tasks: an id of another owner is left alone.
    if (Tasks::IsOwnedBy(id, this)) Tasks::Stop(id);
}

void Component::StopAllTasks() { Tasks::StopAllOwnedBy(this); }

bool Component::OnObjectDestroy() {
    GameObject* go = _gameObject;
    const bool objectDying = go && go->IsDying();
    // The Transform may go only with its object. GameObject::OnObjectDestroy destroys it while the
    // object is dying, which passes this test.
    if (dynamic_cast<Transform*>(this) && !objectDying) {
        EngineLog::LogError("Destroying the Transform of a GameObject is not allowed; destroy the GameObject instead.");
        return false;
    }
    ComponentCalls::Disable(*this);
    ComponentCalls::Destroyed(*this);
    // A component destroyed on its own leaves its object; one destroyed
    // with its object stays in the object's list until the object dies.
    if (go && !objectDying) go->RemoveComponent(this);
    // Cleared after the notifications, so OnDisable and OnDestroy can still reach the object. From
    // here on transform() returns nullptr.
    _gameObject = nullptr;
    return true;
}

// ---- GameObject ----

GameObject::GameObject(std::string name) : Object(std::move(name)) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
    std::shared_ptr<GameObject> go(new GameObject(std::move(name)));
    auto transform = std::make_shared<Transform>();
    transform->_gameObject = go.get();
    // The Transform bypasses Attach and is marked as awoken and started, so ComponentCalls sends
    // it neither Awake nor Start. It must be the first entry in _components.
    transform->_awoken = true;
    transform->_started = true;
    go->_transform = transform.get();
    go->_components.push_back(std::move(transform));
    auto& world = EngineWorld::Get();
    go->_sceneHandle = world.activeScene;
    world.objects.push_back(go);
    return go.get();
}

// One inactive ancestor is enough for false. The walk starts at the object itself and costs one
// step per level, as nothing is cached.
bool GameObject::activeInTree() const {
    for (const Transform* t = _transform; t; t = t->parent())
        if (!t->gameObject() || !t->gameObject()->_activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active || IsDying()) return;
    _activeSelf = active;
    RefreshActivation();
}

// Brings components and then children in line with the object's current activity, recursing down
// the tree. It can be entered again from a handler that calls SetActive, hence the repeated
// checks. If a handler switches the object off midway, that inner call has already sent the
// OnDisable calls, and the outer loop sends nothing more to the remaining components.
void GameObject::RefreshActivation() {
    const auto keep = weak_from_this().lock();
    const bool active = activeInTree();
    const auto components = _components;
    for (const auto& c : components) {
        // An earlier handler in this loop may have destroyed or removed this component, which the
        // copied list still holds.
        if (c->IsDying() || c->_gameObject != this) continue;
        if (active && activeInTree()) {
            ComponentCalls::Awake(*c);
            if (c->_enabled && !c->IsDying() && activeInTree()) ComponentCalls::Enable(*c);
        } else if (!active) {
            ComponentCalls::Disable(*c);
        }
    }
    if (IsDying()) return;
    const auto children = _transform->children();
    // Shared ownership of the children keeps the pointers valid when a handler in one child
    // destroys a sibling.
    std::vector<std::shared_ptr<Object>> kept;
    for (Transform* child : children) kept.push_back(child->gameObject()->weak_from_this().lock());
    for (const auto& k : kept) {
        auto* child = static_cast<GameObject*>(k.get());
        // A child whose own switch is off was inactive before and stays so, which makes its whole
        // subtree safe to skip.
        if (!child->IsDying() && child->_activeSelf) child->RefreshActivation();
    }
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        EngineLog::LogError("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    _layer = layer;
}

Scene GameObject::scene() const {
    if (IsDying()) return Scene{};
    // The root's handle decides, because SetParent updates the handle of the moved object but not
    // those of its descendants.
    const GameObject* root = _transform->root()->gameObject();
    const auto& world = EngineWorld::Get();
    if (root->_sceneHandle == kKeptSceneHandle) return SceneManager::KeptScene();
    if (root->_sceneHandle == world.activeScene) return SceneManager::GetActiveScene();
    return Scene{root->_sceneHandle, {}};
}

void GameObject::Attach(std::shared_ptr<Component> component) {
    Component& c = *component;
    c._gameObject = this;
    // Listed before Awake runs, so the component can already be found through GetComponent from
    // its own Awake. On an inactive object the notifications wait for RefreshActivation.
    _components.push_back(std::move(component));
    const auto keep = c.weak_from_this().lock();
    if (!activeInTree()) return;
    ComponentCalls::Awake(c);
    // Awake may have disabled, destroyed or detached the component or switched the object off, so
    // each condition is tested again before OnEnable.
    if (c._enabled && !c.IsDying() && c._gameObject == this && activeInTree()) ComponentCalls::Enable(c);
}

namespace {
// The transparent comparison std::less<> lets find() take a string_view without building a string.
std::map<std::string, std::function<std::shared_ptr<Component>()>, std::less<>>& ComponentTypes() {
    static std::map<std::string, std::function<std::shared_ptr<Component>()>, std::less<>> types;
    return types;
}
}  // namespace

void GameObject::RegisterComponentType(std::string typeName, std::function<std::shared_ptr<Component>()> make) {
    ComponentTypes()[std::move(typeName)] = std::move(make);
}

bool GameObject::IsComponentType(std::string_view typeName) {
    const auto& types = ComponentTypes();
    return types.find(typeName) != types.end();
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const auto& types = ComponentTypes();
    const auto type = types.find(typeName);
    if (type == types.end()) return nullptr;
    return AttachNew(type->second());
}

Component* GameObject::AttachNew(std::shared_ptr<Component> component) {
    if (IsDestroyed() || !component) return nullptr;
    Component* raw = component.get();
    Attach(std::move(component));
    return IsAlive(raw) ? raw : nullptr;
}

// Gives up the list's share of the component; code that goes on using it after this call needs a
// share of its own.
void GameObject::RemoveComponent(Component* component) {
    std::erase_if(_components, [component](const auto& c) { return c.get() == component; });
}

std::vector<Component*> GameObject::GetAllComponents() const {
    std::vector<Component*> out;
    for (const auto& c : _components)
        if (!c->IsDestroyed()) out.push_back(c.get());
    return out;
}

// Takes the object apart in a fixed order: own components are disabled, children destroyed, then
// the components, then the Transform, and finally the registry entry is removed. The loops use a
// copy of the component list because handlers may add to it.
bool GameObject::OnObjectDestroy() {
    const auto components = _components;
    for (const auto& c : components) ComponentCalls::Disable(*c);
    // Children go first; one added by a notification meanwhile goes too.
    auto destroyChildren = [this] {
        while (!_transform->_children.empty()) {
            Transform* child = _transform->_children.front();
            GameObject* childObject = child->gameObject();
            const auto keep = childObject->weak_from_this().lock();
            Object::DestroyNow(childObject);
            // A destroyed child normally detaches itself. If it is still in front, it is detached
            // here, as the loop would otherwise meet the same child forever.
            if (!_transform->_children.empty() && _transform->_children.front() == child) child->DetachFromParent();
        }
    };
    destroyChildren();
    for (const auto& c : components)
        if (c.get() != _transform) Object::DestroyNow(c.get());
    for (const auto& c : std::vector(_components))  // added during OnDestroy calls
        if (c.get() != _transform) Object::DestroyNow(c.get());
    destroyChildren();
    _transform->DetachFromParent();
    // The Transform goes last so that handlers of the other components and of the children can
    // still use it.
    Object::DestroyNow(_transform);
    auto& objects = EngineWorld::Get().objects;
    // This gives up the registry's share of the object, so no member may be used after it.
    std::erase_if(objects, [this](const auto& o) { return o.get() == this; });
    return true;
}

std::vector<GameObject*> GameObject::AllObjects() {
    std::vector<GameObject*> out;
    for (const auto& o : EngineWorld::Get().objects)
        if (!o->IsDestroyed()) out.push_back(o.get());
    return out;
}

GameObject* GameObject::FindByTag(std::string_view tag) {
    for (const auto& o : EngineWorld::Get().objects)
        if (!o->IsDying() && o->HasTag(tag) && o->activeInTree()) return o.get();
    return nullptr;
}

std::vector<GameObject*> GameObject::FindAllByTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (const auto& o : EngineWorld::Get().objects)
        if (!o->IsDying() && o->HasTag(tag) && o->activeInTree()) out.push_back(o.get());
    return out;
}

// A plain name matches at any depth, while a path starts at a root: "/a/b/c" is split into root
// "a" and rest "b/c". When several roots share the name, the search goes on until one of them
// leads to an active object.
GameObject* GameObject::Find(std::string_view nameOrPath) {
    const auto& objects = EngineWorld::Get().objects;
    if (nameOrPath.find('/') == std::string_view::npos) {
        for (const auto& o : objects)
            if (!o->IsDying() && o->name() == nameOrPath && o->activeInTree()) return o.get();
        return nullptr;
    }
    while (!nameOrPath.empty() && nameOrPath.front() == '/') nameOrPath.remove_prefix(1);
    const auto slash = nameOrPath.find('/');
    const std::string_view rootName = nameOrPath.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : nameOrPath.substr(slash + 1);
    for (const auto& o : objects) {
        if (o->IsDying() || o->_transform->parent() || o->name() != rootName) continue;
        Transform* t = rest.empty() ? o->_transform : o->_transform->Find(rest);
        if (t && t->gameObject()->activeInTree()) return t->gameObject();
    }
    return nullptr;
}

// ---- Transform ----

Vector3 Transform::position() const {
    // The local position lies in the parent's space, so the parent's scale applies to it too:
    // local x = 1 under an unrotated parent at x = 10 with scale 2 gives world x = 12.
    return _parent ? _parent->localToWorldMatrix().MultiplyPoint3x4(_localPosition) : _localPosition;
}

void Transform::SetPosition(Vector3 world) {
    _localPosition = _parent ? _parent->InverseTransformPoint(world) : world;
    Touch();
}

Quaternion Transform::rotation() const { return _parent ? _parent->rotation() * _localRotation : _localRotation; }

void Transform::SetRotation(Quaternion world) {
    // Undoes rotation(), which puts the parent on the left, so the inverse must be on the left as
    // well. Normalizing keeps rounding errors from building up over repeated calls.
    _localRotation = (_parent ? Quaternion::Inverse(_parent->rotation()) * world : world).normalized();
    Touch();
}

// Multiplies the scales axis by axis and ignores rotation, so it is only an approximation when a
// rotated child sits under an unevenly scaled parent.
Vector3 Transform::lossyScale() const {
    return _parent ? Vector3::Scale(_parent->lossyScale(), _localScale) : _localScale;
}

Matrix4x4 Transform::localToWorldMatrix() const {
    const Matrix4x4 local = Matrix4x4::Compose(_localPosition, _localRotation, _localScale);
    return _parent ? _parent->localToWorldMatrix() * local : local;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->_parent) t = t->_parent;
    return const_cast<Transform*>(t);
}

// A transform counts as a child of itself here; SetParent relies on that to refuse an object as
// its own parent.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == ancestor) return true;
    return false;
}

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (IsDying()) return false;
    if (parent == _parent) return true;
    if (parent && (parent->IsDying() || parent->IsChildOf(this))) {
        EngineLog::LogError("Transform.SetParent refused: the new parent is destroyed, the object itself or one of its children.");
        return false;
    }
    // World values and the scene must be read before detaching, since they depend on the old
    // parents. An object that becomes a root thereby stays in the scene of its former tree.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();
    const int oldScene = root()->gameObject()->_sceneHandle;
    DetachFromParent();
    _parent = parent;
    if (parent) parent->_children.push_back(this);
    gameObject()->_sceneHandle = oldScene;
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        if (parent) {
            const Vector3 ps = parent->lossyScale();
            // A world scale of 6 under a parent scale of 2 gives a local scale of 3. A parent axis
            // of 0 cannot be divided out and gives 0.
            auto divide = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
            _localScale = {divide(worldScale.x, ps.x), divide(worldScale.y, ps.y), divide(worldScale.z, ps.z)};
        } else {
            _localScale = worldScale;
        }
    }
    Touch();
    // Comes last, so handlers triggered by the new parent's activity see the final place in the
    // tree.
    gameObject()->RefreshActivation();
    return true;
}

// Changes only the links: local values stay as they are and no activation is sent, which is left
// to the caller.
void Transform::DetachFromParent() {
    if (!_parent) return;
    std::erase(_parent->_children, this);
    _parent = nullptr;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return _children[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    // Roots have no common child list, so the index counts the roots that come earlier in the
    // registry. With root A, child B and root C in that order, C has index 1.
    if (!_parent) {
        int i = 0;
        for (const auto& o : EngineWorld::Get().objects) {
            if (o->transform() == this) return i;
            if (!o->transform()->parent()) ++i;
        }
        return 0;
    }
    const auto it = std::find(_parent->_children.begin(), _parent->_children.end(), this);
    return static_cast<int>(it - _parent->_children.begin());
}

// Takes the first live child with a matching name at each step and does not go back: with two
// children "a" of which only the second has a "b", "a/b" gives nullptr. Empty segments are
// skipped, so "a//b" equals "a/b", and a path without any names gives nullptr rather than this
// transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (segment.empty()) continue;
        const Transform* next = nullptr;
        for (const Transform* child : current->_children)
            if (!child->IsDying() && child->gameObject()->name() == segment) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return current == this ? nullptr : const_cast<Transform*>(current);
}

}  // namespace citadel::engine

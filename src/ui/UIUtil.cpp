/*
 * Finds, adds, re-parents and destroys scene objects and components for callers that name
 * component types by string. A lookup turns the type string into a predicate, then runs it over
 * one object's components or over a depth-first walk of a tree. Shallow lookups reach their object
 * through Transform::Find, while deep ones compare each object's own name. Three function-local
 * statics hold the shared state: the scroll view reset, the effect anchor and the keyboard flag.
 * The two hooks stay empty until their setters run, so their users test them before calling. The
 * remaining code converts positions between cameras and puts bridge-supplied pictures on texture
 * widgets.
 */
#include "ui/UIUtil.h"

#include <algorithm>
#include <deque>

#include "core/bridge/ReflechInvoke.h"
#include "assets/SceneCite.h"
#include "diagnostics/Logger.h"
#include "platform/engine/Camera.h"
#include "platform/engine/PixelTexture.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/ui/UITexture.h"
#include "ui/CrossTypes.h"

namespace Core::Utilities {

namespace {

using citadel::engine::Component;
using citadel::engine::GameObject;
using citadel::engine::Transform;
using Matcher = std::function<bool(const Component&)>;

// How components of type `component` are told: the listed type, or else the
// class name. A late slot matches nothing (Find logs it).
Matcher MatcherFor(std::string_view component) {
    // Contains is asked before Find so that a listed name without a type yet is told apart from an
    // unlisted one: the first matches nothing, and only the second falls through to the class name
    // comparison.
    if (CrossTypes::Contains(component)) {
        const CrossType* type = CrossTypes::Find(component);
        return type ? type->matches : Matcher([](const Component&) { return false; });
    }
    // The name is copied into the lambda because the predicate can outlive the buffer behind the
    // string_view.
    return [name = std::string(component)](const Component& c) { return c.TypeName() == name; };
}

Component* FirstMatching(const GameObject& go, const Matcher& matches) {
    for (Component* c : go.GetAllComponents())
        if (matches(*c)) return c;
    return nullptr;
}

// `visit` on `go` and every descendant, inactive ones too, depth first in
// child order.
template <class F>
void ForEachInTree(const GameObject& go, F&& visit) {
    // Visiting the object before its children makes this a pre-order walk, which the deep lookups
    // rely on when they take the first match. The child lists are being walked meanwhile, so
    // `visit` must not change the hierarchy.
    visit(go);
    for (const Transform* child : go.transform()->children()) ForEachInTree(*child->gameObject(), visit);
}

// An object that fails `objectFits` loses only its own components; its descendants are still
// tested. An object with two matching components contributes both.
std::vector<Component*> MatchingInTree(const GameObject& go, const Matcher& matches,
                                       const std::function<bool(const GameObject&)>& objectFits) {
    std::vector<Component*> out;
    ForEachInTree(go, [&](const GameObject& object) {
        if (!objectFits(object)) return;
        for (Component* c : object.GetAllComponents())
            if (matches(*c)) out.push_back(c);
    });
    return out;
}

// A function-local static is built on first use, so it is ready even for an installer that runs
// during static initialisation. The reference lets the setter assign to it.
std::function<bool(GameObject&)>& ScrollViewReset() {
    static std::function<bool(GameObject&)> reset;
    return reset;
}

std::function<void(GameObject&, int)>& EffectAnchor() {
    static std::function<void(GameObject&, int)> add;
    return add;
}

bool& KeyboardHidesInput() {
    static bool hides = false;
    return hides;
}

}  // namespace

// The liveness check here also covers the shallow overloads, which pass `go` on unchecked.
Transform* UIUtil::GetChildByName(const GameObject* go, std::string_view name) {
    return GameObject::IsAlive(go) ? go->transform()->Find(name) : nullptr;
}

GameObject* UIUtil::GetChildGameObjectByName(const GameObject* go, std::string_view name) {
    Transform* child = GetChildByName(go, name);
    return child ? child->gameObject() : nullptr;
}

// The path selects one object and only that object is tested. If it lacks the component the answer
// is nullptr, even if another object of the same name has one.
Component* UIUtil::GetChildByName(const GameObject* go, std::string_view component, std::string_view name) {
    const Transform* child = GetChildByName(go, name);
    return child ? FirstMatching(*child->gameObject(), MatcherFor(component)) : nullptr;
}

Component* UIUtil::GetChildByName(const GameObject* go, std::string_view component, std::string_view name,
                                  bool deep) {
    // `deep` changes what `name` means. Shallow, "Panel/Icon" is a path; deep, the whole string is
    // compared with each single object's name, and `go` itself can match.
    if (!deep) return GetChildByName(go, component, name);
    if (!GameObject::IsAlive(go)) return nullptr;
    const auto found = MatchingInTree(*go, MatcherFor(component),
                                      [name](const GameObject& object) { return object.name() == name; });
    return found.empty() ? nullptr : found.front();
}

std::vector<Component*> UIUtil::GetChildrenByName(const GameObject* go, std::string_view component,
                                                  const std::vector<std::string>& names) {
    std::vector<Component*> out;
    out.reserve(names.size());
    const Matcher matches = MatcherFor(component);
    for (const std::string& name : names) {
        const Transform* child = GetChildByName(go, name);
        // Pushing nullptr for a miss keeps result i in step with names[i]. A dead `go` therefore
        // gives a list of names.size() null entries, not an empty one.
        out.push_back(child ? FirstMatching(*child->gameObject(), matches) : nullptr);
    }
    return out;
}

std::vector<Component*> UIUtil::GetChildrenByName(const GameObject* go, std::string_view component, bool deep,
                                                  const std::vector<std::string>& names) {
    if (!deep) return GetChildrenByName(go, component, names);
    if (!GameObject::IsAlive(go)) return {};
    // The result follows the hierarchy, not the order of `names`, and can be shorter or longer
    // than that list. A name listed twice does not repeat its components.
    return MatchingInTree(*go, MatcherFor(component), [&names](const GameObject& object) {
        return std::find(names.begin(), names.end(), object.name()) != names.end();
    });
}

std::optional<std::vector<Component*>> UIUtil::GetChildrenByName(const GameObject* go, std::string_view component,
                                                                 std::string_view prefix, int minIndex,
                                                                 int maxIndex, bool deep) {
    if (maxIndex < minIndex) {
        Logger::LogError("[UIUtil - GetChildrenByName] minIndex is upper than maxIndex.");
        return std::nullopt;
    }
    std::vector<std::string> names;
    // The counter is 64-bit so that a maxIndex equal to the largest int still ends the loop; an
    // int counter would overflow. Numbers are not padded: prefix "item" with 1 to 3 gives item1,
    // item2, item3.
    for (std::int64_t i = minIndex; i <= maxIndex; ++i) names.push_back(std::string(prefix) + std::to_string(i));
    return GetChildrenByName(go, component, deep, names);
}

std::vector<Component*> UIUtil::GetComponents(const GameObject* go, std::string_view component) {
    if (!GameObject::IsAlive(go)) return {};
    const Matcher matches = MatcherFor(component);
    std::vector<Component*> out;
    for (Component* c : go->GetAllComponents())
        if (matches(*c)) out.push_back(c);
    return out;
}

std::vector<Component*> UIUtil::GetComponentsInChildren(const GameObject* go, std::string_view component) {
    if (!GameObject::IsAlive(go)) return {};
    return MatchingInTree(*go, MatcherFor(component), [](const GameObject&) { return true; });
}

Component* UIUtil::GetChildInComponents(const std::vector<Component*>& components, std::string_view name) {
    // Liveness is tested before the name is read, since a list from the shallow GetChildrenByName
    // can hold null entries.
    for (Component* c : components)
        if (Component::IsAlive(c) && c->name() == name) return c;
    return nullptr;
}

Component* UIUtil::GetComponent(GameObject* go, std::string_view component, bool create) {
    if (!GameObject::IsAlive(go)) return nullptr;
    if (Component* c = FirstMatching(*go, MatcherFor(component))) return c;
    return create ? AddComponent(go, component) : nullptr;
}

Component* UIUtil::AddComponent(GameObject* go, std::string_view component) {
    if (!GameObject::IsAlive(go)) return nullptr;
    // Returning the existing component means repeated calls do not stack duplicates.
    if (Component* existing = FirstMatching(*go, MatcherFor(component))) return existing;
    // An unlisted class name can find a component that is already there, but cannot create one,
    // because only a listed type carries an `add` function.
    if (!CrossTypes::Contains(component)) return nullptr;
    const CrossType* type = CrossTypes::Find(component);
    return type && type->add ? type->add(*go) : nullptr;
}

void UIUtil::AddComponentTypeName(const std::string& shortName, const std::string& fullName) {
    // The first listing of a short name wins; a later call with another full name changes nothing
    // and logs nothing.
    if (CrossTypes::Contains(shortName)) return;
    // A type already listed under another short name is reused, so both names match and add in the
    // same way.
    if (const CrossType* known = CrossTypes::ByFullName(fullName)) {
        CrossTypes::Add(shortName, *known);
        return;
    }
    // Then the engine's own list of component types, by their class name
    // (the last part of the full name).
    const auto dot = fullName.find_last_of(".:");
    // Keeps what follows the last '.' or ':', so "Game.UI.Badge" and "Game::Badge" both give
    // "Badge". A full name ending in a separator gives an empty string, which the next test
    // rejects.
    const std::string className = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    if (!className.empty() && GameObject::IsComponentType(className)) {
        CrossType type;
        type.fullName = fullName;
        // Both lambdas hold their own copy of the class name, since they live on in the table
        // after this call returns.
        type.matches = [className](const Component& c) { return c.TypeName() == className; };
        type.add = [className](GameObject& go) { return go.AddComponent(className); };
        CrossTypes::Add(shortName, std::move(type));
        return;
    }
    Logger::LogError(fullName + "  AddComponentTypeName  not find Type");
}

bool UIUtil::IsOfType(const Component& c, std::string_view component) { return MatcherFor(component)(c); }

void UIUtil::AddChild(const GameObject* parent, GameObject* child, Vector3 position) {
    if (!GameObject::IsAlive(parent) || !GameObject::IsAlive(child)) return;
    Transform* t = child->transform();
    // Parenting comes first, so the local position, rotation and scale set below are relative to
    // the new parent and have the last word.
    t->SetParent(parent->transform(), false);
    t->SetLocalPosition(position);
    t->SetLocalRotation(citadel::engine::Quaternion::identity());
    t->SetLocalScale(Vector3::one());
}

void UIUtil::RemoveAllChildren(const Transform* transform) {
    if (!Transform::IsAlive(transform)) return;
    // The list is copied so that the loop does not walk a child list that destruction may change.
    const std::vector<Transform*> children = transform->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) citadel::engine::Object::Destroy((*it)->gameObject());
}

void UIUtil::SetChildObjectVisible(const GameObject* go, std::string_view tag, int state) {
    if (!GameObject::IsAlive(go)) return;
    for (const Transform* child : go->transform()->children()) {
        GameObject* object = child->gameObject();
        // A match ends the descent on that branch: the object is switched and its children are not
        // examined. State 1 shows, any other value hides. `go` itself is never tested.
        if (object->tag() == tag) object->SetActive(state == 1);
        else if (child->childCount() > 0) SetChildObjectVisible(object, tag, state);
    }
}

void UIUtil::RestGrid(const GameObject* gridGo) {
    if (!GameObject::IsAlive(gridGo)) return;
    // A grid without a parent, or a call before the hook is installed, skips the reset but still
    // gets its layout flagged below. The hook's answer is not used.
    if (const Transform* parent = gridGo->transform()->parent())
        if (const auto& reset = ScrollViewReset()) reset(*parent->gameObject());
    if (auto* grid = gridGo->GetComponent<citadel::uikit::GridLayout>()) grid->layoutPending = true;
}

void UIUtil::SetScrollViewReset(std::function<bool(GameObject&)> reset) { ScrollViewReset() = std::move(reset); }

UIUtil::Vector3 UIUtil::WorldToUI(Vector3 val) {
    const citadel::engine::Camera* main = GameFramework::SceneCite::mainCamera();
    const citadel::engine::Camera* ui = GameFramework::SceneCite::uiCamera2D();
    if (!main || !ui) return val;
    // Screen pixels are the common ground: the main camera projects the point to a pixel, and the
    // UI camera turns that pixel back into a world point.
    Vector3 world = ui->PixelToWorld(main->WorldToPixel(val));
    // Drops the depth that came through the main camera's projection, so results lie on the plane
    // z = 0.
    world.z = 0.0f;
    return world;
}

UIUtil::Vector3 UIUtil::WorldToView(Vector3 val) {
    const citadel::engine::Camera* main = GameFramework::SceneCite::mainCamera();
    // The UI camera takes no part in the calculation, but without it the input comes back
    // unchanged, the same fallback as in WorldToUI.
    if (!main || !GameFramework::SceneCite::uiCamera2D()) return val;
    const Vector3 viewport = main->WorldToViewport(val);
    return {viewport.x, viewport.y, 0.0f};
}

citadel::uikit::UIInputHandler* UIUtil::GetMainUICamera() {
    const GameObject* camera = GameObject::Find("UIRootPrefab/Camera");
    return camera ? camera->GetComponent<citadel::uikit::UIInputHandler>() : nullptr;
}

void UIUtil::AddEffectAnchor(GameObject* go, int offset) {
    if (!GameObject::IsAlive(go)) return;
    if (const auto& add = EffectAnchor()) {
        add(*go, offset);
        return;
    }
    Logger::LogWarning("[UIUtil] component type EffectUIDepthAnchor is not in this client yet");
}

// A later call replaces the earlier hook, and an empty function brings back the logged warning.
void UIUtil::SetEffectAnchor(std::function<void(GameObject&, int)> addAnchor) { EffectAnchor() = std::move(addAnchor); }

void UIUtil::ChangeKeyboardStatus(bool hideInput) { KeyboardHidesInput() = hideInput; }

bool UIUtil::keyboardHidesInput() { return KeyboardHidesInput(); }

std::shared_ptr<citadel::engine::PixelTexture> UIUtil::LoadNativeTexture(const std::string& path) {
    GameFramework::ReflechInvoke* bridge = GameFramework::ReflechInvoke::Instance();
    if (!bridge) return nullptr;
    const std::vector<std::uint8_t> bytes = bridge->GetTextureByStr(path);
    if (bytes.empty()) return nullptr;
    std::string error;
    // The view borrows `bytes`, which stays alive until decoding returns.
    auto texture = citadel::engine::PixelTexture::FromPng(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error, path);
    if (!texture) Logger::LogError("[UIUtil - SetNativeTexture] " + path + ": " + error);
    return texture;
}

bool UIUtil::SetNativeTexture(Component* texture, const std::string& path) {
    // The cast gives nullptr for a null pointer or another component type, so the next test turns
    // both away before the bridge is asked for anything.
    auto* widget = dynamic_cast<citadel::uikit::UITexture*>(texture);
    if (!Component::IsAlive(widget)) return false;
    auto picture = LoadNativeTexture(path);
    // A failed load returns before the widget is touched, so it keeps the texture it had.
    if (!picture) return false;
    widget->SetMainTexture(std::move(picture));
    return true;
}

}  // namespace Core::Utilities

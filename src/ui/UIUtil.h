// What scripts use to work with scene objects without knowing engine types:
// children by name or by a name pattern, components by a short type name
// (CrossTypes.h), parenting, world-to-UI conversions, fading and tinting
// models, driving particle effects and putting effects in draw order with
// UI widgets.
//
// Every lookup takes the object to search from (scripts may hand a
// component, whose object is used; the bindings convert). Lookups answer
// nothing rather than fail. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {
class Camera;
class PixelTexture;
}  // namespace citadel::engine

namespace citadel::uikit {
class UIInputHandler;
class UIWidget;
}  // namespace citadel::uikit

namespace Core::Utilities {

class UIUtil {
public:
    using GameObject = citadel::engine::GameObject;
    using Component = citadel::engine::Component;
    using Transform = citadel::engine::Transform;
    using Vector3 = citadel::engine::Vector3;
    using Color = citadel::engine::Color;

    // ---- children and components ----
    // The descendant at the slash-separated relative path; nullptr when none.
    static Transform* GetChildByName(const GameObject* go, std::string_view name);
    static GameObject* GetChildGameObjectByName(const GameObject* go, std::string_view name);
    // The component of type `component` on the descendant at `name`.
    static Component* GetChildByName(const GameObject* go, std::string_view component, std::string_view name);
    // deep: the first matching component, in hierarchy order over `go` and
    // every descendant (inactive ones too), whose object is named `name`.
    static Component* GetChildByName(const GameObject* go, std::string_view component, std::string_view name,
                                     bool deep);
    // One entry per name (nullptr where not found).
    static std::vector<Component*> GetChildrenByName(const GameObject* go, std::string_view component,
                                                     const std::vector<std::string>& names);
    // deep: every matching component in hierarchy order whose object's name
    // is among `names` (no empty entries).
    static std::vector<Component*> GetChildrenByName(const GameObject* go, std::string_view component, bool deep,
                                                     const std::vector<std::string>& names);
    // The names prefix + minIndex ... prefix + maxIndex; nothing (logged)
    // when maxIndex < minIndex.
    static std::optional<std::vector<Component*>> GetChildrenByName(const GameObject* go,
                                                                    std::string_view component,
                                                                    std::string_view prefix, int minIndex,
                                                                    int maxIndex, bool deep = false);
    static std::vector<Component*> GetComponents(const GameObject* go, std::string_view component);
    static std::vector<Component*> GetComponentsInChildren(const GameObject* go, std::string_view component);
    static Component* GetChildInComponents(const std::vector<Component*>& components, std::string_view name);
    // The component; when missing and `create`, AddComponent.
    static Component* GetComponent(GameObject* go, std::string_view component, bool create);
    // The existing component of that type, else a new one of the type listed
    // under that short name, else nullptr.
    static Component* AddComponent(GameObject* go, std::string_view component);
    // Lists `shortName` as the type known by `fullName` (logged when none is).
    static void AddComponentTypeName(const std::string& shortName, const std::string& fullName);
    // Whether `c` is of the type named `component` (a listed short name, or
    // else the component's class name).
    static bool IsOfType(const Component& c, std::string_view component);

    // ---- hierarchy ----
    // Re-parents `child` under `parent` with local position `position`, no
    // rotation and scale one.
    static void AddChild(const GameObject* parent, GameObject* child, Vector3 position = {});
    // Destroys every child object, last first.
    static void RemoveAllChildren(const Transform* transform);
    static void SetChildObjectVisible(const GameObject* go, std::string_view tag, int state);
    // Resets the scroll view on the parent and repositions a grid on `gridGo`.
    static void RestGrid(const GameObject* gridGo);
    // How RestGrid resets a scroll view (installed by the part that builds
    // scroll views): true when `scrollView`'s object had one.
    static void SetScrollViewReset(std::function<bool(GameObject& parent)> reset);

    // ---- conversions ----
    static Vector3 WorldToUI(Vector3 val);
    static Vector3 WorldToView(Vector3 val);
    // The toolkit's camera component at "UIRootPrefab/Camera"; nullptr when none.
    static citadel::uikit::UIInputHandler* GetMainUICamera();

    // ---- materials ----
    static void SetRoleAlpha(const Transform* transform, float value);
    static void SetGameObjectTintColor(const GameObject* go, Color color);
    static void SetShaderFloat(const GameObject* go, std::string_view key, float value);

    // ---- draw order ----
    static void SetEffectOrder(const GameObject* go, int sortingOrder, int offset);
    static void SetEffectOrder(const GameObject* go, const citadel::uikit::UIWidget* widget, int offset);
    // The render queue and sorting order SetEffectOrder(go, widget, offset)
    // applies.
    static std::pair<int, int> EffectOrderOf(const citadel::uikit::UIWidget* widget, int offset);

    // ---- particles and effects ----
    static float GetParticleSystemLength(const Transform* transform);
    static void ScaleParticleSystem(const GameObject* go);
    static void ScaleParticleSystem(GameObject* go, float scale);
    static void PlayParticleSystem(const GameObject* go);
    static void PauseParticleSystem(const GameObject* go);
    static void StopParticleSystem(const GameObject* go);
    static Color GetParticleColor(const GameObject* effect);
    static void SetEffectColor(const GameObject* effect, Color c);
    static void SetEffectSize(const GameObject* effect, float c);
    static void SetEffectSpeed(const GameObject* effect, float c);
    static void SetEffectRotation(const GameObject* effect, float c);
    static void SetLineEffectPos(const GameObject* effect, Vector3 e0, Vector3 e1);
    static void SetLineEffectPosEx(const GameObject* effect, Vector3 e0, Vector3 e1);
    // Hands over to the effect depth anchor (installed by the effects part);
    // a logged miss until then.
    static void AddEffectAnchor(GameObject* go, int offset);
    static void SetEffectAnchor(std::function<void(GameObject& go, int offset)> addAnchor);

    // ---- keyboard, textures, records ----
    static void ChangeKeyboardStatus(bool hideInput);
    static bool keyboardHidesInput();
    // The picture the platform bridge gives for `path`, decoded with the
    // texture size checks; nullptr when there are no bytes, nullptr (logged)
    // when they are not a PNG within the limits.
    static std::shared_ptr<citadel::engine::PixelTexture> LoadNativeTexture(const std::string& path);
    // Shows that picture on the texture widget `texture` (a component that is
    // one); false when there is none to show or no texture widget.
    static bool SetNativeTexture(Component* texture, const std::string& path);
};

}  // namespace Core::Utilities

// UIUtil for scripts. Every lookup's first argument may be a scene object or
// a component (detail/SceneArg.h). Longer forms are listed before shorter
// ones of the same name.
#include "platform/engine/Camera.h"
#include "platform/engine/PixelTexture.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/ui/UIWidget.h"
#include "ui/UIUtil.h"
#include "ui/detail/Bindings.h"
#include "ui/detail/SceneArg.h"

namespace Core::Utilities {

// Most entries take a SceneArg, which turns a component into its object before the utility runs.
// It converts implicitly where UIUtil wants a scene object, and entries that work on a transform,
// such as RemoveAllChildren and SetRoleAlpha, call transform() on it, which gives null when there
// is no object. What a null target leads to is therefore decided inside UIUtil, not here.
void Bind_UIUtil(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    using detail::SceneArg;
    using citadel::engine::Color;
    using citadel::engine::Component;
    using citadel::engine::Vector3;
    using Names = std::vector<std::string>;
    using U = UIUtil;
    // Some entries are second names or fill in a value. ResumeParticleSystem calls
    // PlayParticleSystem, and SetRenderQueue calls SetEffectOrder. SetShaderFloat without a key
    // sets "_Alpha". SetEffectOrder(go, 3, 2) means sorting order 3 and offset 2, while
    // SetEffectOrder(go, 2) means order 0 and offset 2; with a widget and no offset, the offset is
    // 1. RecordResource and SaveRecordResource do nothing, so scripts may still call them.
    Namespace(state, "Core.Utilities")
        .Class<UIUtil>("UIUtil")
        .Function("GetChildByName",
                  [](SceneArg go, std::string_view component, std::string_view name, bool deep) {
                      // With two strings the component type comes first and the name second; in
                      // the two-argument form the only string is the name. Swapping them raises no
                      // type error, as both are strings.
                      return U::GetChildByName(go, component, name, deep);
                  })
        .Function("GetChildByName",
                  [](SceneArg go, std::string_view component, std::string_view name) {
                      // Leaves `deep` to the default in UIUtil, so a change of that default also
                      // changes what scripts get from this form.
                      return U::GetChildByName(go, component, name);
                  })
        .Function("GetChildByName", [](SceneArg go, std::string_view name) { return U::GetChildByName(go, name); })
        .Function("GetChildGameObjectByName",
                  [](Component* component, std::string_view type, std::string_view name) {
                      // This form takes only a component as its first argument and stands before
                      // the SceneArg form with the same number of arguments. A component therefore
                      // gets a search by type and name, while a scene object goes on to the next
                      // form, which looks at the name alone. Reversing the two would send
                      // components there as well.
                      Component* found = U::GetChildByName(component ? component->gameObject() : nullptr, type, name);
                      // The search yields a component, but scripts asked for its object; when
                      // nothing is found they get null, not an error.
                      return found ? found->gameObject() : nullptr;
                  })
        .Function("GetChildGameObjectByName",
                  [](SceneArg go, std::string_view type, std::string_view name) {
                      (void)type;
                      // `type` is accepted and dropped, so an object of the right name is returned
                      // whether or not it carries such a component.
                      return U::GetChildGameObjectByName(go, name);
                  })
        .Function("GetChildGameObjectByName",
                  [](SceneArg go, std::string_view name) { return U::GetChildGameObjectByName(go, name); })
        .Function("GetChildrenByName",
                  [](SceneArg go, std::string_view component, std::string_view prefix, int minIndex, int maxIndex,
                     bool deep) { return U::GetChildrenByName(go, component, prefix, minIndex, maxIndex, deep); })
        .Function("GetChildrenByName",
                  [](SceneArg go, std::string_view component, std::string_view prefix, int minIndex, int maxIndex) {
                      // The prefix forms are told from the name-list forms below by their third
                      // argument, a string here and a bool or a table there. This one leaves
                      // `deep` to the default in UIUtil.
                      return U::GetChildrenByName(go, component, prefix, minIndex, maxIndex);
                  })
        .Function("GetChildrenByName",
                  [](SceneArg go, std::string_view component, bool deep, const Names& names) {
                      // `deep` stands before the names here, but last in the prefix form. The
                      // names come as one Lua table, converted to a vector of strings, not as
                      // separate arguments.
                      return U::GetChildrenByName(go, component, deep, names);
                  })
        .Function("GetChildrenByName",
                  [](SceneArg go, std::string_view component, const Names& names) {
                      // Same name list without `deep`, as in GetChildrenByName(go, "UILabel",
                      // {"a", "b"}); UIUtil supplies the missing flag.
                      return U::GetChildrenByName(go, component, names);
                  })
        .Function("GetComponents",
                  [](SceneArg go, std::string_view component) { return U::GetComponents(go, component); })
        .Function("GetComponentsInChildren",
                  [](SceneArg go, std::string_view component) { return U::GetComponentsInChildren(go, component); })
        .Function("GetChildInComponents", &U::GetChildInComponents)
        .Function("GetComponent",
                  [](SceneArg go, std::string_view component, bool create) {
                      // Given a component, this searches the object that component sits on, so a
                      // script can get from one component to another on the same object. `create`
                      // is passed on as given.
                      return U::GetComponent(go, component, create);
                  })
        .Function("AddComponent",
                  [](SceneArg go, std::string_view component) { return U::AddComponent(go, component); })
        .Function("AddComponentTypeName", &U::AddComponentTypeName)
        .Function("AddChild",
                  [](SceneArg parent, SceneArg child, int x, int y, int z) {
                      // Scripts give the position as three integers, which are widened to floats:
                      // 10, -5, 0 becomes Vector3(10, -5, 0). Fractions cannot be passed through
                      // this form. The two-argument form leaves the position to UIUtil.
                      U::AddChild(parent, child,
                                  Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
                  })
        .Function("AddChild", [](SceneArg parent, SceneArg child) { U::AddChild(parent, child); })
        .Function("RemoveAllChildren", [](SceneArg transform) { U::RemoveAllChildren(transform.transform()); })
        .Function("SetChildObjectVisible",
                  [](SceneArg go, std::string_view tag, int visible) { U::SetChildObjectVisible(go, tag, visible); })
        .Function("RestGrid", [](SceneArg gridGo) { U::RestGrid(gridGo); })
        .Function("WorldToUI", &U::WorldToUI)
        .Function("WorldToView", &U::WorldToView)
        .Function("SetRoleAlpha", [](SceneArg transform, float value) { U::SetRoleAlpha(transform.transform(), value); })
        .Function("SetGameObjectTintColor", [](SceneArg go, Color color) { U::SetGameObjectTintColor(go, color); })
        .Function("SetShaderFloat",
                  [](SceneArg go, std::string_view key, float value) { U::SetShaderFloat(go, key, value); })
        .Function("SetShaderFloat", [](SceneArg go, float value) { U::SetShaderFloat(go, "_Alpha", value); })
        .Function("GetParticleSystemLength",
                  [](SceneArg transform) { return U::GetParticleSystemLength(transform.transform()); })
        .Function("ScaleParticleSystem", [](SceneArg go, float scale) { U::ScaleParticleSystem(go, scale); })
        .Function("ScaleParticleSystem", [](SceneArg go) { U::ScaleParticleSystem(go.go); })
        .Function("PlayParticleSystem", [](SceneArg go) { U::PlayParticleSystem(go); })
        .Function("ResumeParticleSystem", [](SceneArg go) { U::PlayParticleSystem(go); })
        .Function("PauseParticleSystem", [](SceneArg go) { U::PauseParticleSystem(go); })
        .Function("StopParticleSystem", [](SceneArg go) { U::StopParticleSystem(go); })
        .Function("GetParticleColor", [](SceneArg effect) { return U::GetParticleColor(effect); })
        .Function("SetEffectColor", [](SceneArg effect, Color c) { U::SetEffectColor(effect, c); })
        .Function("SetEffectSize", [](SceneArg effect, float c) { U::SetEffectSize(effect, c); })
        .Function("SetEffectSpeed", [](SceneArg effect, float c) { U::SetEffectSpeed(effect, c); })
        .Function("SetEffectRotation", [](SceneArg effect, float c) { U::SetEffectRotation(effect, c); })
        .Function("SetLineEffectPos",
                  [](SceneArg effect, Vector3 e0, Vector3 e1) { U::SetLineEffectPos(effect, e0, e1); })
        .Function("SetLineEffectPosEx",
                  [](SceneArg effect, Vector3 e0, Vector3 e1) { U::SetLineEffectPosEx(effect, e0, e1); })
        .Function("AddEffectAnchor", [](SceneArg go, int offset) { U::AddEffectAnchor(go, offset); })
        .Function("SetEffectOrder",
                  [](SceneArg go, int sortingOrder, int offset) { U::SetEffectOrder(go, sortingOrder, offset); })
        .Function("SetEffectOrder",
                  [](SceneArg go, const citadel::uikit::UIWidget* widget, int offset) {
                      // Has as many arguments as the sorting-order form above, so the type of the
                      // second one decides: a number picks that form, a widget this one.
                      U::SetEffectOrder(go, widget, offset);
                  })
        .Function("SetEffectOrder",
                  [](SceneArg go, const citadel::uikit::UIWidget* widget) { U::SetEffectOrder(go, widget, 1); })
        .Function("SetEffectOrder", [](SceneArg go, int offset) { U::SetEffectOrder(go, 0, offset); })
        .Function("SetRenderQueue",
                  [](SceneArg go, int sortingOrder, int offset) { U::SetEffectOrder(go, sortingOrder, offset); })
        .Function("GetMainUICamera", &U::GetMainUICamera)
        .Function("ChangeKeyboardStatus", &U::ChangeKeyboardStatus)
        .Function("SetNativeTexture", &U::SetNativeTexture)
        .Function("RecordResource", [](std::string_view tag, std::string_view name) {
            (void)tag;
            (void)name;
        })
        .Function("SaveRecordResource", [] {});
}

}  // namespace Core::Utilities

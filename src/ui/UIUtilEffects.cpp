// UIUtil's operations on renderers, materials, particle systems and line
// renderers.
#include <algorithm>
#include <deque>

#include "platform/engine/Animator.h"
#include "platform/engine/LineRenderer.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIDrawCall.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIWidget.h"
#include "ui/UIUtil.h"

namespace Core::Utilities {

namespace {

using citadel::engine::GameObject;
using citadel::engine::ParticleSystem;
using citadel::engine::Renderer;
using citadel::engine::Transform;

// Upper limit on the factor used by both ScaleParticleSystem overloads; there is no lower limit.
constexpr float kMaxEffectScale = 5.0f;

// Every descendant of `root` (not `root`), breadth first.
template <class F>
void ForEachDescendantBreadthFirst(const Transform& root, F&& visit) {
    // Seeding the queue with the children leaves `root` out. Taking from the front and adding at
    // the back visits all of one level before the next.
    std::deque<const Transform*> queue(root.children().begin(), root.children().end());
    while (!queue.empty()) {
        const Transform* t = queue.front();
        queue.pop_front();
        visit(*t->gameObject());
        queue.insert(queue.end(), t->children().begin(), t->children().end());
    }
}

// A dead object gives an empty list, so callers can loop over the result without a check of their
// own.
std::vector<ParticleSystem*> AllSystems(const GameObject* go) {
    return GameObject::IsAlive(go) ? go->GetComponentsInChildren<ParticleSystem>(true) : std::vector<ParticleSystem*>{};
}

void SetAnimatorSpeeds(const GameObject* go, float speed) {
    if (!GameObject::IsAlive(go)) return;
    for (auto* animator : go->GetComponentsInChildren<citadel::engine::Animator>(true)) animator->SetSpeed(speed);
}

// Multiplies the current values instead of setting them, so calls compound: a factor of 2 applied
// twice leaves size, speed and rotation at four times the start.
void ScaleSystems(const GameObject* go, float s) {
    for (ParticleSystem* system : AllSystems(go)) {
        auto& main = system->main();
        main.startSize *= s;
        main.startSpeed *= s;
        main.startRotation *= s;
    }
}

// Looks only at the object itself, not its children. Without a live object or a system, `act` does
// not run and the caller's defaults stand.
template <class F>
void WithOwnSystem(const GameObject* effect, F&& act) {
    if (!GameObject::IsAlive(effect)) return;
    if (ParticleSystem* system = effect->GetComponent<ParticleSystem>()) act(system->main());
}

void SetFirstPoints(citadel::engine::LineRenderer& line, UIUtil::Vector3 e0, UIUtil::Vector3 e1) {
    // The line only ever grows to two points; a longer one keeps its count and its points from
    // index 2 on.
    if (line.positionCount() < 2) line.SetPositionCount(2);
    line.SetPosition(0, e0);
    line.SetPosition(1, e1);
}

}  // namespace

void UIUtil::SetRoleAlpha(const Transform* transform, float value) {
    if (!Transform::IsAlive(transform)) return;
    ForEachDescendantBreadthFirst(*transform, [value](const GameObject& go) {
        Renderer* renderer = go.GetComponent<Renderer>();
        if (!renderer || !renderer->sharedMaterial() || !renderer->sharedMaterial()->HasProperty("_Color")) return;
        // This writes to the shared material, so other renderers using the same material change
        // with it.
        auto& material = *renderer->sharedMaterial();
        // The colour is read first so that only its alpha is replaced.
        Color color = material.GetColor("_Color");
        color.a = value;
        material.SetColor("_Color", color);
        // The limit is exclusive: 0.5 turns shadows off, 0.6 turns them on. The renderer casts and
        // receives them together.
        const bool shadows = value > 0.5f;
        renderer->SetShadowCasting(shadows ? citadel::engine::ShadowCasting::On : citadel::engine::ShadowCasting::Off);
        renderer->SetReceivesShadows(shadows);
    });
}

void UIUtil::SetGameObjectTintColor(const GameObject* go, Color color) {
    if (!GameObject::IsAlive(go)) return;
    ForEachDescendantBreadthFirst(*go->transform(), [color](const GameObject& object) {
        Renderer* renderer = object.GetComponent<Renderer>();
        if (!renderer || !renderer->sharedMaterial() || !renderer->sharedMaterial()->HasProperty("_TintColor"))
            return;
        auto& material = *renderer->sharedMaterial();
        // The material's own alpha is kept; the alpha of the `color` argument is ignored.
        const float alpha = material.GetColor("_TintColor").a;
        material.SetColor("_TintColor", Color(color.r, color.g, color.b, alpha));
    });
}

void UIUtil::SetShaderFloat(const GameObject* go, std::string_view key, float value) {
    if (!GameObject::IsAlive(go)) return;
    const auto skinned = go->GetComponentsInChildren<citadel::engine::SkinnedMeshRenderer>(false);
    // The object's own renderer is a fallback, used only when the search finds no skinned mesh
    // renderers.
    if (skinned.empty()) {
        Renderer* own = go->GetComponent<Renderer>();
        // The key is looked up on the shared material, but the value is written through
        // material(), which is not called when the key is absent.
        if (own && own->sharedMaterial() && own->sharedMaterial()->HasProperty(key)) own->material()->SetFloat(key, value);
        return;
    }
    for (auto* renderer : skinned) {
        const auto shared = renderer->sharedMaterials();
        const auto own = renderer->materials();
        // Shared and own materials are paired by index, so the loop stops at the shorter list and
        // skips a slot where either is null.
        for (std::size_t i = 0; i < shared.size() && i < own.size(); ++i)
            if (shared[i] && own[i] && shared[i]->HasProperty(key)) own[i]->SetFloat(key, value);
    }
}

void UIUtil::SetEffectOrder(const GameObject* go, int sortingOrder, int offset) {
    if (!GameObject::IsAlive(go)) return;
    for (Renderer* renderer : go->GetComponentsInChildren<Renderer>(true)) {
        // Here `offset` is the render queue itself, set as it stands with nothing added. With
        // order 5 and offset 3000, the queue becomes 3000 and the order 5; with offset 0 the queue
        // is left alone and the order becomes 6.
        if (offset != 0) {
            if (citadel::engine::Material* material = renderer->material()) material->SetRenderQueue(offset);
            renderer->SetSortingOrder(sortingOrder);
        } else {
            renderer->SetSortingOrder(sortingOrder + 1);
        }
    }
}

// The widget's draw call is preferred, and its panel stands in when there is none. With draw call
// queue 3010, order 4 and offset 2 the answer is {3012, 4}. Offset 0 gives {0, 4}, where the zero
// queue tells SetEffectOrder to leave render queues alone.
std::pair<int, int> UIUtil::EffectOrderOf(const citadel::uikit::UIWidget* widget, int offset) {
    if (!citadel::uikit::UIWidget::IsAlive(widget)) return {0, 0};
    if (const auto drawCall = widget->drawCall())
        return {offset != 0 ? drawCall->renderQueue() + offset : 0, drawCall->sortingOrder()};
    if (const citadel::uikit::UIPanel* panel = widget->panel())
        return {offset != 0 ? panel->startingRenderQueue() + offset : 0, panel->sortingOrder()};
    return {0, 0};
}

void UIUtil::SetEffectOrder(const GameObject* go, const citadel::uikit::UIWidget* widget, int offset) {
    const auto [renderQueue, sortingOrder] = EffectOrderOf(widget, offset);
    // The pair holds queue then order, while this overload takes order then queue. A dead widget
    // yields {0, 0}, so the renderers end up with sorting order 1.
    SetEffectOrder(go, sortingOrder, renderQueue);
}

// The longest running time among the emitting systems, or -1 when there is no finite answer: a
// dead transform, an animator found in the tree, a looping system or no enabled emission.
float UIUtil::GetParticleSystemLength(const Transform* transform) {
    if (!Transform::IsAlive(transform)) return -1.0f;
    const GameObject& root = *transform->gameObject();
    if (!root.GetComponentsInChildren<citadel::engine::Animator>(false).empty()) return -1.0f;
    float length = -1.0f;
    for (const ParticleSystem* system : root.GetComponentsInChildren<ParticleSystem>(false)) {
        // Skipped before the looping test, so a looping system with its emission disabled does not
        // force -1.
        if (!system->emission().enabled) continue;
        const auto& main = system->main();
        if (main.looping) return -1.0f;
        // With no emission over time only the particle lifetime counts. For delay 0.5, duration 2
        // and lifetime 1, a rate of 10 gives 0.5 + 2 = 2.5, and a rate of 0 gives 0.5 + 1 = 1.5.
        const float body = system->emission().rateOverTime <= 0.0f ? main.startLifetime
                                                                    : std::max(main.duration, main.startLifetime);
        length = std::max(length, main.startDelay + body);
    }
    return length;
}

void UIUtil::ScaleParticleSystem(const GameObject* go) {
    if (!GameObject::IsAlive(go)) return;
    // Only the x axis of the world scale is read, and the transform is not changed, so a second
    // call scales the systems again.
    ScaleSystems(go, std::min(go->transform()->lossyScale().x, kMaxEffectScale));
}

void UIUtil::ScaleParticleSystem(GameObject* go, float scale) {
    if (!GameObject::IsAlive(go)) return;
    Transform* t = go->transform();
    // The factor is relative to the current local x scale: a target of 3 from 1.5 gives 2. The
    // limit applies to the factor, not the result: a target of 20 from 2 asks for 10, gets 5 and
    // ends at 10. Once the target is reached, repeating the call gives 1.
    const float s = std::min(scale / t->localScale().x, kMaxEffectScale);
    ScaleSystems(go, s);
    // All axes are multiplied by the same factor, so a non-uniform scale keeps its proportions.
    t->SetLocalScale(t->localScale() * s);
}

void UIUtil::PlayParticleSystem(const GameObject* go) {
    for (ParticleSystem* system : AllSystems(go)) system->Play(true);
    // Sets the speed to 1 whatever it was before, which also undoes the 0 left by
    // PauseParticleSystem.
    SetAnimatorSpeeds(go, 1.0f);
}

void UIUtil::PauseParticleSystem(const GameObject* go) {
    for (ParticleSystem* system : AllSystems(go)) system->Pause(true);
    // Animators are held by a speed of 0, so they stay still until something such as
    // PlayParticleSystem raises it.
    SetAnimatorSpeeds(go, 0.0f);
}

// Acts on particle systems only; animator speeds stay as they are.
void UIUtil::StopParticleSystem(const GameObject* go) {
    // Simulating no time from a restart rewinds to 0 and leaves it paused.
    for (ParticleSystem* system : AllSystems(go)) system->Simulate(0.0f, true, true);
}

UIUtil::Color UIUtil::GetParticleColor(const GameObject* effect) {
    // White is the answer when the object is dead or has no particle system of its own.
    Color color = Color::white();
    WithOwnSystem(effect, [&color](const citadel::engine::ParticleMain& main) { color = main.startColor; });
    return color;
}

void UIUtil::SetEffectColor(const GameObject* effect, Color c) {
    WithOwnSystem(effect, [c](citadel::engine::ParticleMain& main) { main.startColor = c; });
}

// Sets the start size outright, so it replaces any earlier scaling instead of multiplying it.
void UIUtil::SetEffectSize(const GameObject* effect, float c) {
    WithOwnSystem(effect, [c](citadel::engine::ParticleMain& main) { main.startSize = c; });
}

void UIUtil::SetEffectSpeed(const GameObject* effect, float c) {
    WithOwnSystem(effect, [c](citadel::engine::ParticleMain& main) { main.startSpeed = c; });
}

void UIUtil::SetEffectRotation(const GameObject* effect, float c) {
    WithOwnSystem(effect, [c](citadel::engine::ParticleMain& main) { main.startRotation = c; });
}

void UIUtil::SetLineEffectPos(const GameObject* effect, Vector3 e0, Vector3 e1) {
    if (!GameObject::IsAlive(effect)) return;
    // Changes a single line renderer, the one this search returns; SetLineEffectPosEx gives the
    // same two points to every one its search finds.
    if (auto* line = effect->GetComponentInChildren<citadel::engine::LineRenderer>(false)) SetFirstPoints(*line, e0, e1);
}

void UIUtil::SetLineEffectPosEx(const GameObject* effect, Vector3 e0, Vector3 e1) {
    if (!GameObject::IsAlive(effect)) return;
    for (auto* line : effect->GetComponentsInChildren<citadel::engine::LineRenderer>(false)) SetFirstPoints(*line, e0, e1);
}

}  // namespace Core::Utilities

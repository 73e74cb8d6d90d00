// UIUtil's operations on renderers, materials, particle systems and line
// renderers.
#include <deque>

#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIWidget.h"
#include "ui/UIUtil.h"

namespace Core::Utilities {

namespace {

using citadel::engine::GameObject;
using citadel::engine::Renderer;
using citadel::engine::Transform;

// Every descendant of `root` (not `root`), breadth first.
template <class F>
void ForEachDescendantBreadthFirst(const Transform& root, F&& visit) {
    std::deque<const Transform*> queue(root.children().begin(), root.children().end());
    while (!queue.empty()) {
        const Transform* t = queue.front();
        queue.pop_front();
        visit(*t->gameObject());
        queue.insert(queue.end(), t->children().begin(), t->children().end());
    }
}

}  // namespace

void UIUtil::SetRoleAlpha(const Transform* transform, float value) {
    if (!Transform::IsAlive(transform)) return;
    ForEachDescendantBreadthFirst(*transform, [value](const GameObject& go) {
        Renderer* renderer = go.GetComponent<Renderer>();
        if (!renderer || !renderer->sharedMaterial() || !renderer->sharedMaterial()->HasProperty("_Color")) return;
        auto& material = *renderer->sharedMaterial();
        Color color = material.GetColor("_Color");
        color.a = value;
        material.SetColor("_Color", color);
    });
}

void UIUtil::SetGameObjectTintColor(const GameObject* go, Color color) {
    if (!GameObject::IsAlive(go)) return;
    ForEachDescendantBreadthFirst(*go->transform(), [color](const GameObject& object) {
        Renderer* renderer = object.GetComponent<Renderer>();
        if (!renderer || !renderer->sharedMaterial() || !renderer->sharedMaterial()->HasProperty("_TintColor"))
            return;
        auto& material = *renderer->sharedMaterial();
        const float alpha = material.GetColor("_TintColor").a;
        material.SetColor("_TintColor", Color(color.r, color.g, color.b, alpha));
    });
}

void UIUtil::SetShaderFloat(const GameObject* go, std::string_view key, float value) {
    if (!GameObject::IsAlive(go)) return;
    const auto skinned = go->GetComponentsInChildren<citadel::engine::SkinnedMeshRenderer>(false);
    if (skinned.empty()) {
        Renderer* own = go->GetComponent<Renderer>();
        if (own && own->sharedMaterial() && own->sharedMaterial()->HasProperty(key)) own->material()->SetFloat(key, value);
        return;
    }
    for (auto* renderer : skinned)
        if (renderer->sharedMaterial() && renderer->sharedMaterial()->HasProperty(key))
            renderer->material()->SetFloat(key, value);
}

void UIUtil::SetEffectOrder(const GameObject* go, int sortingOrder, int offset) {
    if (!GameObject::IsAlive(go)) return;
    for (Renderer* renderer : go->GetComponentsInChildren<Renderer>(true))
        renderer->SetSortingOrder(offset != 0 ? sortingOrder : sortingOrder + 1);
}

std::pair<int, int> UIUtil::EffectOrderOf(const citadel::uikit::UIWidget* widget, int offset) {
    (void)widget;
    (void)offset;
    return {0, 0};
}

void UIUtil::SetEffectOrder(const GameObject* go, const citadel::uikit::UIWidget* widget, int offset) {
    const auto [renderQueue, sortingOrder] = EffectOrderOf(widget, offset);
    SetEffectOrder(go, sortingOrder, renderQueue);
}

float UIUtil::GetParticleSystemLength(const Transform* transform) {
    (void)transform;
    return -1.0f;
}

void UIUtil::ScaleParticleSystem(const GameObject* go) { (void)go; }
void UIUtil::ScaleParticleSystem(GameObject* go, float scale) {
    (void)go;
    (void)scale;
}

void UIUtil::PlayParticleSystem(const GameObject* go) {
    if (!GameObject::IsAlive(go)) return;
    for (auto* system : go->GetComponentsInChildren<citadel::engine::ParticleSystem>(true)) system->Play();
}

void UIUtil::PauseParticleSystem(const GameObject* go) { (void)go; }

void UIUtil::StopParticleSystem(const GameObject* go) {
    if (!GameObject::IsAlive(go)) return;
    for (auto* system : go->GetComponentsInChildren<citadel::engine::ParticleSystem>(true)) system->Stop();
}

UIUtil::Color UIUtil::GetParticleColor(const GameObject* effect) {
    (void)effect;
    return Color::white();
}
void UIUtil::SetEffectColor(const GameObject* effect, Color c) {
    (void)effect;
    (void)c;
}
void UIUtil::SetEffectSize(const GameObject* effect, float c) {
    (void)effect;
    (void)c;
}
void UIUtil::SetEffectSpeed(const GameObject* effect, float c) {
    (void)effect;
    (void)c;
}
void UIUtil::SetEffectRotation(const GameObject* effect, float c) {
    (void)effect;
    (void)c;
}
void UIUtil::SetLineEffectPos(const GameObject* effect, Vector3 e0, Vector3 e1) {
    (void)effect;
    (void)e0;
    (void)e1;
}
void UIUtil::SetLineEffectPosEx(const GameObject* effect, Vector3 e0, Vector3 e1) {
    (void)effect;
    (void)e0;
    (void)e1;
}

}  // namespace Core::Utilities

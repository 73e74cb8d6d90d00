/*
 * Sets renderer sorting orders so that effects draw just above a UI panel. Start records the panel
 * of its own object in a static shared by all instances, then orders each listed effect. Later
 * calls of the widget overload use that same panel, so the most recently started component decides
 * for all of them.
 */
#include "effects/EffectRenderOrder.h"

#include "platform/engine/Renderer.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"

namespace citadel::effects {

namespace {

engine::Handle<uikit::UIPanel>& LastPanel() {
    static engine::Handle<uikit::UIPanel> panel;
    return panel;
}

// Only children are tested for a widget; the object passed in is ordered even if it carries one.
void OrderRenderers(const engine::GameObject& go, int order) {
    for (engine::Renderer* r : go.GetComponents<engine::Renderer>()) r->SetSortingOrder(order);
    for (const engine::Transform* child : go.transform()->children()) {
        const engine::GameObject& c = *child->gameObject();
        if (c.GetComponent<uikit::UIWidget>()) continue;
        OrderRenderers(c, order);
    }
}

}  // namespace

uikit::UIPanel* EffectRenderOrder::uipanel() { return LastPanel().Get(); }

void EffectRenderOrder::Start() {
    // Set before the loop, since SetEffectOrder reads it. An object without a panel clears it, and
    // each effect then falls back to its widget's panel.
    LastPanel() = engine::Handle<uikit::UIPanel>(gameObject()->GetComponent<uikit::UIPanel>());
    for (const auto& handle : effects)
        if (engine::GameObject* go = handle.Get()) SetEffectOrder(*go, go->GetComponent<uikit::UIWidget>());
}

void EffectRenderOrder::SetEffectOrder(engine::GameObject& go, const uikit::UIWidget* widget) {
    int order = 0;
    if (const uikit::UIPanel* panel = uipanel()) order = panel->sortingOrder();
    else if (const uikit::UIPanel* own = widget ? widget->panel() : nullptr) order = own->sortingOrder();
    SetEffectOrder(go, order);
}

// A panel at order 5 puts the effect at 6.
void EffectRenderOrder::SetEffectOrder(engine::GameObject& go, int sortingOrder) { OrderRenderers(go, sortingOrder + 1); }

std::shared_ptr<engine::Component> EffectRenderOrder::CopyForClone() const {
    return CopyAs<EffectRenderOrder>([this](EffectRenderOrder& copy) { copy.effects = effects; });
}

void EffectRenderOrder::RemapReferences(const engine::CloneMap& map) {
    for (auto& handle : effects) handle = map.Map(handle);
}

}  // namespace citadel::effects

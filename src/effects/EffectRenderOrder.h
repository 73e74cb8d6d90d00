// Puts 3D effects that are children of UI objects in front of their panel:
// every renderer of each listed effect object draws at the panel's sorting
// order + 1. The walk stops at child objects carrying a widget: they order
// themselves. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIWidget.h"

namespace citadel::effects {

class EffectRenderOrder final : public engine::Component {
public:
    // The effect objects, set on the template.
    std::vector<engine::Handle<engine::GameObject>> effects;

    // The panel of the last started EffectRenderOrder; nullptr when none.
    static uikit::UIPanel* uipanel();

    // The sorting order of `uipanel` when set, else of the widget's panel,
    // else 0; then the next operation.
    static void SetEffectOrder(engine::GameObject& go, const uikit::UIWidget* widget);
    static void SetEffectOrder(engine::GameObject& go, int sortingOrder);

    std::shared_ptr<engine::Component> CopyForClone() const override;
    void RemapReferences(const engine::CloneMap& map) override;

protected:
    void Start() override;
};

}  // namespace citadel::effects

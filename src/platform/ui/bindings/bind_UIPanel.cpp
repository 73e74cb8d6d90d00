/*
 * Gives Lua control over a UIPanel's clipping, draw order and alpha, and a view of the widgets and
 * draw calls that belong to it. Writable settings go through setters. Derived values such as
 * finalClipRegion and finalAlpha have getters alone, so scripts change them by way of the
 * settings.
 */
#include "platform/lua/LuaBind.h"
#include "platform/ui/UIDrawCall.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UIWidget.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UIPanel(lua::LuaState& state) {
    using namespace citadel::lua;
    // IsVisible is registered twice, for a world point and for a widget. The widget form takes a
    // pointer and tests it before dereferencing, so a null widget counts as not visible and raises
    // no error. The static list property belongs to the class, not to one panel.
    Namespace(state, "")
        .Class<UIPanel, engine::Component>("UIPanel")
        .Enum<UIPanel::Clipping>("Clipping", {{"None", UIPanel::Clipping::None},
                                              {"SoftClip", UIPanel::Clipping::SoftClip}})
        .Property("clipping", &UIPanel::clipping, &UIPanel::SetClipping)
        .Property("baseClipRegion", &UIPanel::baseClipRegion, &UIPanel::SetBaseClipRegion)
        .Property("clipOffset", &UIPanel::clipOffset, &UIPanel::SetClipOffset)
        .Property("clipSoftness", &UIPanel::clipSoftness, &UIPanel::SetClipSoftness)
        .Property("finalClipRegion", &UIPanel::finalClipRegion)
        .Method("GetViewSize", &UIPanel::GetViewSize)
        .Property("root", &UIPanel::root)
        .Property("depth", &UIPanel::depth, &UIPanel::SetDepth)
        .Property("sortingOrder", &UIPanel::sortingOrder, &UIPanel::SetSortingOrder)
        .Property("startingRenderQueue", &UIPanel::startingRenderQueue, &UIPanel::SetStartingRenderQueue)
        .Property("alpha", &UIPanel::alpha, &UIPanel::SetAlpha)
        .Property("finalAlpha", &UIPanel::finalAlpha)
        .Property("widgets", &UIPanel::widgets)
        .Property("drawCalls", [](const UIPanel& self) { return self.drawCalls(); })
        .Method("IsVisible", [](const UIPanel& self, engine::Vector3 worldPoint) { return self.IsVisible(worldPoint); })
        .Method("IsVisible", [](const UIPanel& self, const UIWidget* widget) { return widget && self.IsVisible(*widget); })
        .Method("SetDirty", &UIPanel::SetDirty)
        .Method("Refresh", [](UIPanel& self) { self.Refresh(); })
        .StaticProperty("list", &UIPanel::list);
}

}  // namespace citadel::uikit

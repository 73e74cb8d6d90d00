#include "platform/lua/LuaBind.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UIPanel(lua::LuaState& state) {
    using namespace citadel::lua;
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
        .Property("root", &UIPanel::root);
}

}  // namespace citadel::uikit

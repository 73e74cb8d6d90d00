/*
 * Offers Lua a read-only view of UIDrawCall, for looking at how widgets were batched: its
 * properties are bound without setters and no methods are registered.
 */
#include "platform/engine/Texture.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UIDrawCall.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIWidget.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UIDrawCall(lua::LuaState& state) {
    using namespace citadel::lua;
    // mainTexture passes on the raw pointer from the texture handle, and quadCount is narrowed to
    // int before it goes to the script.
    Namespace(state, "")
        .Class<UIDrawCall>("UIDrawCall")
        .Property("renderQueue", &UIDrawCall::renderQueue)
        .Property("sortingOrder", &UIDrawCall::sortingOrder)
        .Property("clipRegion", &UIDrawCall::clipRegion)
        .Property("clipSoftness", &UIDrawCall::clipSoftness)
        .Property("clips", &UIDrawCall::clips)
        .Property("panel", &UIDrawCall::panel)
        .Property("widgets", &UIDrawCall::widgets)
        .Property("mainTexture", [](const UIDrawCall& self) { return self.texture().get(); })
        .Property("quadCount", [](const UIDrawCall& self) { return static_cast<int>(self.quadCount()); });
}

}  // namespace citadel::uikit

/*
 * Binds UIRoot for Lua, covering how the UI is scaled to the screen and how points are converted
 * between coordinate spaces. Scripts write the scaling style and heights through setters, then
 * read results such as activeHeight and rootScale, which have no setter.
 */
#include "platform/engine/Camera.h"
#include "platform/engine/Transform.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UIRoot(lua::LuaState& state) {
    using namespace citadel::lua;
    // The six conversion methods cover both directions between world, screen and UI space, so a
    // script need not chain two of them. screenSize and list are static and are read from the
    // class without a root instance.
    Namespace(state, "")
        .Class<UIRoot, engine::Component>("UIRoot")
        .Enum<UIRoot::Scaling>("Scaling", {{"Flexible", UIRoot::Scaling::Flexible},
                                           {"Constrained", UIRoot::Scaling::Constrained}})
        .Property("scalingStyle", &UIRoot::scalingStyle, &UIRoot::SetScalingStyle)
        .Property("manualHeight", &UIRoot::manualHeight, &UIRoot::SetManualHeight)
        .Property("minimumHeight", &UIRoot::minimumHeight, &UIRoot::SetMinimumHeight)
        .Property("maximumHeight", &UIRoot::maximumHeight, &UIRoot::SetMaximumHeight)
        .Property("activeHeight", &UIRoot::activeHeight)
        .Property("pixelSizeAdjustment", &UIRoot::pixelSizeAdjustment)
        .Property("rootScale", &UIRoot::rootScale)
        .Property("camera", &UIRoot::camera)
        .Method("ApplyConvention", &UIRoot::ApplyConvention)
        .Method("WorldToScreen", &UIRoot::WorldToScreen)
        .Method("ScreenToWorld", &UIRoot::ScreenToWorld)
        .Method("WorldToUI", &UIRoot::WorldToUI)
        .Method("UIToWorld", &UIRoot::UIToWorld)
        .Method("UIToScreen", &UIRoot::UIToScreen)
        .Method("ScreenToUI", &UIRoot::ScreenToUI)
        .StaticProperty("screenSize", &UIRoot::screenSize)
        .StaticProperty("list", &UIRoot::list);
}

}  // namespace citadel::uikit

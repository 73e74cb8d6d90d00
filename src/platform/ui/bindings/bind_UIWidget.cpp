/*
 * Exposes UIWidget to Lua as a component, together with its pivot enum. Size, pivot, depth, colour
 * and alpha can be written through the widget's setters, while values the widget works out, such
 * as its corners and final alpha, are registered with a getter alone. Small lambdas adapt the
 * members whose C++ signatures do not suit a script.
 */
#include "platform/engine/Physics.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UIDrawCall.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIWidget.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {
namespace {

// Copies the fixed array into a vector of the same four corners in the same order, so a script
// that edits the list does not touch the widget.
std::vector<engine::Vector3> ToList(const std::array<engine::Vector3, 4>& corners) {
    return {corners.begin(), corners.end()};
}

}  // namespace

void Bind_UIWidget(lua::LuaState& state) {
    using namespace citadel::lua;
    using engine::Vector3;
    // SetAnchor is registered twice under one name, told apart by its arguments; the short form
    // passes 0 for the four offsets.
    Namespace(state, "")
        .Class<UIWidget, engine::Component>("UIWidget")
        .Enum<UIPivot>("Pivot", {{"TopLeft", UIPivot::TopLeft},
                                 {"Top", UIPivot::Top},
                                 {"TopRight", UIPivot::TopRight},
                                 {"Left", UIPivot::Left},
                                 {"Center", UIPivot::Center},
                                 {"Right", UIPivot::Right},
                                 {"BottomLeft", UIPivot::BottomLeft},
                                 {"Bottom", UIPivot::Bottom},
                                 {"BottomRight", UIPivot::BottomRight}})
        .Property("width", &UIWidget::width, &UIWidget::SetWidth)
        .Property("height", &UIWidget::height, &UIWidget::SetHeight)
        .Property("localSize", &UIWidget::localSize)
        .Property("pivot", &UIWidget::pivot, &UIWidget::SetPivot)
        .Property("pivotOffset", &UIWidget::pivotOffset)
        .Property("depth", &UIWidget::depth, &UIWidget::SetDepth)
        .Property("color", &UIWidget::color, &UIWidget::SetColor)
        .Property("alpha", &UIWidget::alpha, &UIWidget::SetAlpha)
        .Property("finalAlpha", &UIWidget::finalAlpha)
        .Property("localCorners", [](const UIWidget& self) { return ToList(self.localCorners()); })
        .Property("worldCorners", [](const UIWidget& self) { return ToList(self.worldCorners()); })
        .Property("localCenter", &UIWidget::localCenter)
        .Property("panel", &UIWidget::panel)
        .Property("drawCall", &UIWidget::drawCall)
        .Property("isAnchored", &UIWidget::isAnchored)
        .Property("hasChanged", &UIWidget::hasChanged)
        .Method("SetAnchor", [](UIWidget& self, UIWidget* target, int left, int bottom, int right, int top) {
            // The offsets go left, bottom, right, top, the order scripts must use too.
            self.SetAnchor(target, left, bottom, right, top);
        })
        .Method("SetAnchor", [](UIWidget& self, UIWidget* target) { self.SetAnchor(target, 0, 0, 0, 0); })
        .Method("ResetAnchors", &UIWidget::ResetAnchors)
        .Method("UpdateAnchors", &UIWidget::UpdateAnchors)
        .Method("MarkAsChanged", &UIWidget::MarkAsChanged)
        .Method("ParentHasChanged", &UIWidget::ParentHasChanged)
        .Method("MakePixelPerfect", &UIWidget::MakePixelPerfect)
        .Method("ResizeCollider", [](const UIWidget& self, engine::BoxCollider* collider) {
            // The widget's method takes a reference, so a null collider is dropped here and the
            // call does nothing.
            if (collider) self.ResizeCollider(*collider);
        });
}

}  // namespace citadel::uikit

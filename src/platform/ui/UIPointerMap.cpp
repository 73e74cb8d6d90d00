/*
 * Picks the camera for a widget's pointer events and casts a screen pixel through it into the
 * widget's local space.
 */
#include "platform/ui/UIPointerMap.h"

#include "platform/engine/Camera.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/ui/UIRoot.h"

namespace citadel::uikit {

engine::Camera* EventCameraFor(const engine::Transform& widget) {
    // The delivering camera comes first, so one event's conversions all use the camera that raised
    // it.
    if (engine::Camera* delivering = UIInputHandler::currentCamera()) return delivering;
    const UIRoot* root = UIRoot::FindAbove(&widget);
    return root ? root->camera() : nullptr;
}

std::optional<engine::Vector3> PointerToLocal(const engine::Transform& widget, engine::Vector2 pixel) {
    const engine::Camera* camera = EventCameraFor(widget);
    if (!camera) return std::nullopt;
    return UIInputHandler::PixelToLocal(*camera, pixel, widget);
}

}  // namespace citadel::uikit

// Where the pointer is on a widget: a screen pixel taken through the event
// camera (the camera whose event system is delivering now, else the camera
// of the UI root above the widget) onto the widget's x-y plane.
#pragma once

#include <optional>

#include "platform/engine/Vector.h"

namespace citadel::engine {
class Camera;
class Transform;
}  // namespace citadel::engine

namespace citadel::uikit {

// nullptr when there is neither.
engine::Camera* EventCameraFor(const engine::Transform& widget);
// The point in `widget`'s local units; nullopt without a camera or when
// the ray runs along the plane.
std::optional<engine::Vector3> PointerToLocal(const engine::Transform& widget, engine::Vector2 pixel);

}  // namespace citadel::uikit

/*
 * Exposes the transform hierarchy to Lua: local and world placement, conversion between the two
 * spaces, movement, and parent and child links. Placement properties pair a getter with a setter,
 * while lossyScale and the direction vectors are read-only. Movement calls accept either a vector
 * or loose numbers, and both forms end in the same Transform method.
 */
#include "platform/engine/Transform.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Transform(lua::LuaState& state) {
    using namespace citadel::lua;
    // The number forms of Translate and Rotate pack their arguments into a vector, so Translate(1,
    // 0, 0) does the same as passing Vector3.New(1, 0, 0). The one-argument LookAt leaves the up
    // vector to its C++ default. Assigning to parent calls SetParent with the default for
    // worldStays; a script that needs to choose must call the SetParent method instead.
    Namespace(state, "")
        .Class<Transform, Component>("Transform")
        .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
        .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("position", &Transform::position, &Transform::SetPosition)
        .Property("rotation", &Transform::rotation, &Transform::SetRotation)
        .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
        .Property("lossyScale", &Transform::lossyScale)
        .Property("forward", &Transform::forward)
        .Property("up", &Transform::up)
        .Property("right", &Transform::right)
        .Method("TransformPoint", &Transform::TransformPoint)
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Method("TransformDirection", &Transform::TransformDirection)
        .Method("InverseTransformDirection", &Transform::InverseTransformDirection)
        .Method("Translate", [](Transform& self, float x, float y, float z) { self.Translate({x, y, z}); })
        .Method("Translate", &Transform::Translate)
        .Method("Rotate", [](Transform& self, float x, float y, float z) { self.Rotate({x, y, z}); })
        .Method("Rotate", &Transform::Rotate)
        .Method("LookAt", [](Transform& self, Vector3 point, Vector3 up) { self.LookAt(point, up); })
        .Method("LookAt", [](Transform& self, Vector3 point) { self.LookAt(point); })
        .Property("parent", &Transform::parent,
                  [](Transform& self, Transform* parent) { self.SetParent(parent); })
        .Property("root", &Transform::root)
        .Method("SetParent", [](Transform& self, Transform* parent, bool worldStays) {
            // Hands SetParent's result back to the script, which assigning to the parent property
            // cannot do.
            return self.SetParent(parent, worldStays);
        })
        .Method("SetParent", [](Transform& self, Transform* parent) { return self.SetParent(parent); })
        .Property("childCount", &Transform::childCount)
        .Method("GetChild", &Transform::GetChild)
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("Find", &Transform::Find)
        .Method("IsChildOf", &Transform::IsChildOf);
}

}  // namespace citadel::engine

/*
 * Gives Lua the quaternion type, with its raw components, the builders for rotations and the
 * operations that combine or compare them.
 */
#include "platform/engine/Quaternion.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Quaternion(lua::LuaState& state) {
    using namespace citadel::lua;
    // The four components are plain fields, so a script can write them one at a time and nothing
    // here renormalises the result. eulerAngles can only be read; to set a rotation from angles, a
    // script builds a new value with Euler, from three numbers or one Vector3 in degrees.
    Namespace(state, "")
        .Class<Quaternion>("Quaternion")
        .Constructor<float, float, float, float>()
        .Constructor<>()
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .StaticProperty("identity", &Quaternion::identity)
        .Property("eulerAngles", &Quaternion::eulerAngles)
        .Function("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); })
        .Function("Euler", [](Vector3 degrees) { return Quaternion::Euler(degrees); })
        .Function("AngleAxis", &Quaternion::AngleAxis)
        .Function("LookRotation", [](Vector3 forward) { return Quaternion::LookRotation(forward); })
        .Function("LookRotation", [](Vector3 forward, Vector3 up) { return Quaternion::LookRotation(forward, up); })
        .Function("Inverse", &Quaternion::Inverse)
        .Function("Slerp", &Quaternion::Slerp)
        .Function("Angle", &Quaternion::Angle);
}

}  // namespace citadel::engine

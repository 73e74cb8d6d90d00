/*
 * Gives Lua the three-component vector in two stages: the C++ type with its constants and static
 * helpers, then a Lua chunk that installs operators on its metatable. Operators return new vectors
 * and leave their operands as they were.
 */
#include "platform/engine/Vector.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Vector3(lua::LuaState& state) {
    using namespace citadel::lua;
    // normalized is a property that yields a value; it does not change the vector it is read from.
    // Componentwise multiplication is the Scale function, as the * operator is written for a
    // vector and a number.
    Namespace(state, "")
        .Class<Vector3>("Vector3")
        .Constructor<float, float, float>()
        .Constructor<float, float>()
        .Constructor<>()
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .StaticProperty("zero", &Vector3::zero)
        .StaticProperty("one", &Vector3::one)
        .StaticProperty("up", &Vector3::up)
        .StaticProperty("down", &Vector3::down)
        .StaticProperty("right", &Vector3::right)
        .StaticProperty("left", &Vector3::left)
        .StaticProperty("forward", &Vector3::forward)
        .StaticProperty("back", &Vector3::back)
        .Property("magnitude", &Vector3::magnitude)
        .Property("squaredMagnitude", &Vector3::squaredMagnitude)
        .Property("normalized", &Vector3::normalized)
        .Function("Dot", &Vector3::Dot)
        .Function("Cross", &Vector3::Cross)
        .Function("Scale", &Vector3::Scale)
        .Function("Distance", &Vector3::Distance)
        .Function("Lerp", &Vector3::Lerp)
        .Function("MoveTowards", &Vector3::MoveTowards)
        .Function("Angle", &Vector3::Angle)
        .Function("Min", &Vector3::Min)
        .Function("Max", &Vector3::Max);
    // Needs the empty constructor registered above to obtain a metatable. Equality compares
    // components exactly, with no tolerance, so results of rounding may differ; compare Distance
    // with a small limit instead.
    state.DoString(R"(
local mt = getmetatable(Vector3.New())
mt.__add = function(a, b) return Vector3.New(a.x + b.x, a.y + b.y, a.z + b.z) end
mt.__sub = function(a, b) return Vector3.New(a.x - b.x, a.y - b.y, a.z - b.z) end
mt.__mul = function(a, b)
    if type(a) == "number" then return Vector3.New(b.x * a, b.y * a, b.z * a) end
    return Vector3.New(a.x * b, a.y * b, a.z * b)
end
mt.__div = function(a, s) return Vector3.New(a.x / s, a.y / s, a.z / s) end
mt.__unm = function(a) return Vector3.New(-a.x, -a.y, -a.z) end
mt.__eq = function(a, b) return a.x == b.x and a.y == b.y and a.z == b.z end
)", "=Vector3");
}

}  // namespace citadel::engine

/*
 * Gives Lua the two-component vector, first registering the C++ type and then running a short Lua
 * chunk that adds arithmetic and equality operators to it.
 */
#include "platform/engine/Vector.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Vector2(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<Vector2>("Vector2")
        .Constructor<float, float>()
        .Constructor<>()
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .StaticProperty("zero", &Vector2::zero)
        .StaticProperty("one", &Vector2::one)
        .StaticProperty("up", &Vector2::up)
        .StaticProperty("right", &Vector2::right)
        .Property("magnitude", &Vector2::magnitude)
        .Property("squaredMagnitude", &Vector2::squaredMagnitude)
        .Function("Dot", &Vector2::Dot)
        .Function("Distance", &Vector2::Distance)
        .Function("Lerp", &Vector2::Lerp);
    // Has to run after the registration above, because it calls Vector2.New() to reach the
    // metatable. Multiplication checks its first operand since Lua also calls __mul for number *
    // vector: 2 * (3, 4) arrives with a as 2 and gives (6, 8).
    state.DoString(R"(
local mt = getmetatable(Vector2.New())
mt.__add = function(a, b) return Vector2.New(a.x + b.x, a.y + b.y) end
mt.__sub = function(a, b) return Vector2.New(a.x - b.x, a.y - b.y) end
mt.__mul = function(a, b)
    if type(a) == "number" then return Vector2.New(b.x * a, b.y * a) end
    return Vector2.New(a.x * b, a.y * b)
end
mt.__div = function(a, s) return Vector2.New(a.x / s, a.y / s) end
mt.__unm = function(a) return Vector2.New(-a.x, -a.y) end
mt.__eq = function(a, b) return a.x == b.x and a.y == b.y end
)", "=Vector2");
}

}  // namespace citadel::engine

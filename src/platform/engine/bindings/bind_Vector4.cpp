/*
 * Gives Lua the four-component vector with its lengths and dot product, then adds equality from a
 * Lua chunk.
 */
#include "platform/engine/Vector.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Vector4(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<Vector4>("Vector4")
        .Constructor<float, float, float, float>()
        .Constructor<>()
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w)
        .Property("magnitude", &Vector4::magnitude)
        .Property("squaredMagnitude", &Vector4::squaredMagnitude)
        .Function("Dot", &Vector4::Dot);
    // Only __eq is added, so scripts have no + or * from here and must work on components. Without
    // it, two separate vectors holding equal components would compare as different objects.
    state.DoString(R"(
local mt = getmetatable(Vector4.New())
mt.__eq = function(a, b) return a.x == b.x and a.y == b.y and a.z == b.z and a.w == b.w end
)", "=Vector4");
}

}  // namespace citadel::engine

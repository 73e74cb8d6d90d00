/*
 * Gives Lua the rectangle type. Position and size are the stored, writable fields; the edges,
 * center and size are computed views that can only be read, so a script moves a rectangle through
 * x and y, not through xMin.
 */
#include "platform/engine/Rect.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Rect(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<Rect>("Rect")
        .Constructor<float, float, float, float>()
        .Constructor<>()
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height)
        .Property("xMin", &Rect::xMin)
        .Property("xMax", &Rect::xMax)
        .Property("yMin", &Rect::yMin)
        .Property("yMax", &Rect::yMax)
        .Property("center", &Rect::center)
        .Property("size", &Rect::size)
        .Method("Contains", &Rect::Contains)
        .Method("Overlaps", &Rect::Overlaps);
}

}  // namespace citadel::engine

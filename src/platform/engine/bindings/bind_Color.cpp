/*
 * Binds Color as a value type that scripts can construct, read by channel and blend with Lerp.
 */
#include "platform/engine/Color.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Color(lua::LuaState& state) {
    using namespace citadel::lua;
    // Construction accepts four floats, three or none; two match no constructor. The named colours
    // are static properties with a getter and no setter, so scripts cannot redefine them for one
    // another.
    Namespace(state, "")
        .Class<Color>("Color")
        .Constructor<float, float, float, float>()
        .Constructor<float, float, float>()
        .Constructor<>()
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .StaticProperty("white", &Color::white)
        .StaticProperty("black", &Color::black)
        .StaticProperty("clear", &Color::clear)
        .StaticProperty("red", &Color::red)
        .StaticProperty("green", &Color::green)
        .StaticProperty("blue", &Color::blue)
        .StaticProperty("yellow", &Color::yellow)
        .StaticProperty("gray", &Color::gray)
        .Property("grayscale", &Color::grayscale)
        .Function("Lerp", &Color::Lerp);
}

}  // namespace citadel::engine

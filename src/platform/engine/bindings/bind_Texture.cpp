/*
 * Registers the base texture type with Lua, exposing its width and height as values that scripts
 * can only read.
 */
#include "platform/engine/Texture.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Texture(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<Texture, Object>("Texture")
        .Property("width", &Texture::width)
        .Property("height", &Texture::height);
}

}  // namespace citadel::engine

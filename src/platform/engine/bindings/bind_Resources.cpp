/*
 * Lets Lua load resources by calling Load, drop unused ones with UnloadUnused, and read a
 * TextAsset's content either as text or as bytes; neither view of the content can be written.
 */
#include "platform/engine/Resources.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Resources(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace global(state, "");
    global.Class<TextAsset, Object>("TextAsset")
        .Property("text", [](const TextAsset& self) { return self.text(); })
        .Property("bytes", [](const TextAsset& self) { return self.bytes(); });
    global.Class<Resources>("Resources")
        .Function("Load", &Resources::Load)
        .Function("UnloadUnused", &Resources::UnloadUnused);
}

}  // namespace citadel::engine

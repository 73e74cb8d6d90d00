// Objects loaded from bundles as scripts see them: a name, a type and the
// bytes (as a Lua string); `text` is the same bytes read as text.
#include "assets/detail/Bindings.h"
#include "platform/bundle/Asset.h"
#include "platform/engine/Prefab.h"
#include "platform/lua/LuaBind.h"

namespace citadel::assets {

void Bind_Asset(lua::LuaState& state) {
    using bundle::Asset;
    lua::Namespace(state, "GameFramework")
        .Class<Asset>("Asset")
        .Property("name", [](const Asset& self) { return self.name(); })
        .Property("type", [](const Asset& self) { return self.type(); })
        .Property("text", [](const Asset& self) { return self.bytes(); })
        .Property("bytes", [](const Asset& self) { return self.bytes(); })
        .Property("prefab", &Asset::prefab)
        .Method("IsAlive", &Asset::IsAlive);
}

}  // namespace citadel::assets

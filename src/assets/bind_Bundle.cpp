// An opened bundle file as scripts see it (what a bundle record holds): its
// engine name and its assets. Closing it stays with the bundle records, which
// count who uses it.
#include "assets/detail/Bindings.h"
#include "platform/bundle/AssetBundle.h"
#include "platform/lua/LuaBind.h"

namespace citadel::assets {

void Bind_Bundle(lua::LuaState& state) {
    using bundle::AssetBundle;
    lua::Namespace(state, "GameFramework")
        .Class<AssetBundle>("Bundle")
        .Property("name", [](const AssetBundle& self) { return self.name(); })
        .Method("IsAlive", &AssetBundle::IsAlive)
        .Method("Contains", &AssetBundle::Contains)
        .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
        .Method("LoadAsset", &AssetBundle::LoadAsset);
}

}  // namespace citadel::assets

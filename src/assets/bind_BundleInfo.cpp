/*
 * Exposes GameFramework::BundleInfo to Lua, so that a script can build one from a string and then
 * call straight into the C++ object. Apart from one lambda, the entries are plain member pointers,
 * so no logic sits between script and class.
 */
#include "assets/BundleManager.h"
#include "assets/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::assets {

void Bind_BundleInfo(lua::LuaState& state) {
    using GameFramework::BundleInfo;
    // ReleaseBundle is registered twice because the member's pointer needs both the count and the
    // flag. The lambda gives scripts the short form: ReleaseBundle(2) runs as ReleaseBundle(2,
    // false). Scripts find members by these exact strings, so changing one, even its spelling,
    // breaks the scripts that use it.
    lua::Namespace(state, "GameFramework")
        .Class<BundleInfo>("BundleInfo")
        .Constructor<std::string>()
        .Field("path", &BundleInfo::path)
        .Field("reference", &BundleInfo::reference)
        .Method("LoadAsync", &BundleInfo::LoadAsync)
        .Method("Load", &BundleInfo::Load)
        .Method("GetBundle", &BundleInfo::GetBundle)
        .Method("GetAsset", &BundleInfo::GetAsset)
        .Method("GetAssetByName", &BundleInfo::GetAssetByName)
        .Method("IsLoaded", &BundleInfo::IsLoaded)
        .Method("IsLoading", &BundleInfo::IsLoading)
        .Method("IsActive", &BundleInfo::IsActive)
        .Method("IsGetReady", &BundleInfo::IsGetReady)
        .Method("InLoadErrorTime", &BundleInfo::InLoadErrorTime)
        .Method("DownLaodBundle", &BundleInfo::DownLaodBundle)
        .Method("RetainBundle", &BundleInfo::RetainBundle)
        .Method("ReleaseBundle", &BundleInfo::ReleaseBundle)
        .Method("ReleaseBundle", [](BundleInfo& self, std::int32_t num) { self.ReleaseBundle(num, false); })
        .Method("UnloadBundle", &BundleInfo::UnloadBundle)
        .Method("UnLoadBundleData", &BundleInfo::UnLoadBundleData)
        .Method("AddDoneAction", &BundleInfo::AddDoneAction)
        .Method("RemoveDoneAction", &BundleInfo::RemoveDoneAction)
        .Method("AddProgressAction", &BundleInfo::AddProgressAction)
        .Method("RemoveProgressAction", &BundleInfo::RemoveProgressAction)
        .Method("Update", &BundleInfo::Update)
        .Method("Dispose", &BundleInfo::Dispose);
}

}  // namespace citadel::assets

/*
 * Exposes GameFramework::BundleManager to Lua as a purely static class: no constructor is
 * registered, and the entries are static fields and free-standing functions. Scripts therefore
 * work on the same shared cache, settings and counters as the C++ side. Three lambdas add shorter
 * call forms that fill in a trailing argument and forward to the full function.
 */
#include "assets/BundleManager.h"
#include "assets/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::assets {

void Bind_BundleManager(lua::LuaState& state) {
    using GameFramework::BundleManager;
    using GameFramework::BundleInfoCallback;
    // A function pointer carries no default arguments, so each short form needs an entry of its
    // own beside the full one. ReleaseBundle(path, 1) runs as ReleaseBundle(path, 1, false), and
    // Clear() passes an empty value for its single argument.
    lua::Namespace(state, "GameFramework")
        .Class<BundleManager>("BundleManager")
        .StaticField("_bundleCache", &BundleManager::_bundleCache)
        .StaticField("_tempBundle", &BundleManager::_tempBundle)
        .StaticField("_isUpdate", &BundleManager::_isUpdate)
        .StaticField("BundleVersion", &BundleManager::BundleVersion)
        .StaticField("Test_New_BundleInfo_Update", &BundleManager::Test_New_BundleInfo_Update)
        .StaticField("ReqBundleType", &BundleManager::ReqBundleType)
        .StaticField("CacheTime", &BundleManager::CacheTime)
        .StaticField("DownLoadingBundle", &BundleManager::DownLoadingBundle)
        .StaticField("Time_Out", &BundleManager::Time_Out)
        .Function("Init", &BundleManager::Init)
        .Function("GetBundleInfo", &BundleManager::GetBundleInfo)
        .Function("LoadBundleAsync", &BundleManager::LoadBundleAsync)
        .Function("LoadBundle", &BundleManager::LoadBundle)
        .Function("DownLoadBundle", &BundleManager::DownLoadBundle)
        .Function("RetainBundle", &BundleManager::RetainBundle)
        .Function("ReleaseBundle", &BundleManager::ReleaseBundle)
        .Function("ReleaseBundle",
                  [](std::string_view path, std::int32_t num) { BundleManager::ReleaseBundle(path, num, false); })
        .Function("UnloadBundle", &BundleManager::UnloadBundle)
        .Function("UnloadBundle", [](std::string_view path, const BundleInfoCallback& onDone) {
            // Passes false for the last argument, as the short ReleaseBundle does. If the C++
            // signature gains or reorders parameters, these forwarding calls have to change with
            // it.
            BundleManager::UnloadBundle(path, onDone, false);
        })
        .Function("UnLoadBundleData", &BundleManager::UnLoadBundleData)
        .Function("IsGetReady", &BundleManager::IsGetReady)
        .Function("IsLoading", &BundleManager::IsLoading)
        .Function("AddLoadProgressEvent", &BundleManager::AddLoadProgressEvent)
        .Function("RemoveLoadProgressEvent", &BundleManager::RemoveLoadProgressEvent)
        .Function("UnloadUnusedBundle", &BundleManager::UnloadUnusedBundle)
        .Function("Clear", &BundleManager::Clear)
        .Function("Clear", [] { BundleManager::Clear({}); })
        .Function("SetBundleLoadMax", &BundleManager::SetBundleLoadMax)
        .Function("Update", &BundleManager::Update);
}

}  // namespace citadel::assets

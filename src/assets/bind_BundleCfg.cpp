#include "assets/BundleCfg.h"
#include "assets/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::assets {

void Bind_BundleCfg(lua::LuaState& state) {
    using GameFramework::BundleCfg;
    auto ns = lua::Namespace(state, "GameFramework");
    ns.Enum<GameFramework::Bundle_Load_Type>("Bundle_Load_Type", {{"Remote_Only", GameFramework::Remote_Only},
                                                                  {"Cache_Priority", GameFramework::Cache_Priority},
                                                                  {"Local_Priority", GameFramework::Local_Priority}});
    ns.Class<BundleCfg>("BundleCfg")
        .StaticField("BundleLoadType", &BundleCfg::BundleLoadType)
        .StaticField("BundleCacheName", &BundleCfg::BundleCacheName)
        .StaticField("StreamingBunldeVersion", &BundleCfg::StreamingBunldeVersion)
        .StaticField("_IsStreamingFileInit", &BundleCfg::_IsStreamingFileInit)
        .StaticField("StreamingFilePath", &BundleCfg::StreamingFilePath)
        .StaticField("_BundleVersionMap", &BundleCfg::_BundleVersionMap)
        .StaticField("_BundleSizeMap", &BundleCfg::_BundleSizeMap)
        .StaticField("_StreamingBundleMap", &BundleCfg::_StreamingBundleMap)
        .StaticField("_CacheBundleVersionMap", &BundleCfg::_CacheBundleVersionMap)
        .Function("Init", &BundleCfg::Init)
        .Function("InitStreamingFile", [] { BundleCfg::InitStreamingFile(); })
        .Function("InitStreamingFile", [](std::string streamPath) { BundleCfg::InitStreamingFile(streamPath); })
        .Function("InitRemoteBundleVersion", &BundleCfg::InitRemoteBundleVersion)
        .Function("HasBundle", &BundleCfg::HasBundle)
        .Function("SetBundleLoadType", &BundleCfg::SetBundleLoadType)
        .Function("GetBundleLoadType", &BundleCfg::GetBundleLoadType)
        .Function("SetBundleVersion", &BundleCfg::SetBundleVersion)
        .Function("SetStreamingBundle", &BundleCfg::SetStreamingBundle)
        .Function("GetBundleVersion", &BundleCfg::GetBundleVersion)
        .Function("GetBundleSize", &BundleCfg::GetBundleSize)
        .Function("GetStreamingBundleVersion", &BundleCfg::GetStreamingBundleVersion)
        .Function("GetCacheBundleVersion", &BundleCfg::GetCacheBundleVersion)
        .Function("ToHash", [](std::uint32_t version) { return BundleCfg::ToHash(version).ToString(); })
        .Function("SaveCacheBunldeVersion", &BundleCfg::SaveCacheBunldeVersion)
        .Function("GetBundleCachePath", &BundleCfg::GetBundleCachePath)
        .Function("IsStreamingBunldeValid", &BundleCfg::IsStreamingBunldeValid)
        .Function("IsCacheBunldeValid", &BundleCfg::IsCacheBunldeValid);
}

}  // namespace citadel::assets

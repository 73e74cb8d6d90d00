/*
 * Exposes the BundleCfg settings, maps and functions to Lua under GameFramework. The version, size
 * and load-type maps are bound as they are, while the memo of cache paths goes through CachePaths
 * and SetCachePaths, because its C++ entries hold a version beside the path. Hashes go over as
 * strings. The bound data is static, so Lua states in one process share it.
 */
#include "assets/BundleCfg.h"
#include "assets/detail/Bindings.h"
#include "platform/engine/ScriptFiles.h"
#include "platform/lua/LuaBind.h"

namespace citadel::assets {

namespace {

using GameFramework::BundleCfg;

// Scripts see the memo of resolved cache paths as bundle path -> file path;
// a path they store counts as resolved for the bundle's current version.
std::map<std::string, std::string> CachePaths() {
    // Leaves the version out: an entry for bundle b with path p at version 3 shows as b -> p. The
    // result is a copy, so changing one entry of it does not reach the memo; a script has to
    // assign the whole table back.
    std::map<std::string, std::string> paths;
    for (const auto& [bundle, memo] : BundleCfg::_CacheBundlePathMap) paths.emplace(bundle, memo.path);
    return paths;
}

// Replaces the memo rather than merging: assigning {a = "x"} forgets the paths of other bundles.
// Each path is stamped with what GetBundleVersion gives at this moment, so set the bundle versions
// before assigning paths. If a is at version 4 now, "x" is remembered for version 4.
void SetCachePaths(std::map<std::string, std::string> paths) {
    BundleCfg::_CacheBundlePathMap.clear();
    for (auto& [bundle, path] : paths)
        BundleCfg::_CacheBundlePathMap[bundle] = {std::move(path), BundleCfg::GetBundleVersion(bundle)};
}

}  // namespace

void Bind_BundleCfg(lua::LuaState& state) {
    auto ns = lua::Namespace(state, "GameFramework");
    ns.Enum<GameFramework::Bundle_Load_Type>("Bundle_Load_Type", {{"Remote_Only", GameFramework::Remote_Only},
                                                                  {"Cache_Priority", GameFramework::Cache_Priority},
                                                                  {"Local_Priority", GameFramework::Local_Priority}});
    // Null_Hash and the result of ToHash both pass through ToString, so scripts can compare them
    // as plain strings. InitStreamingFile is registered with and without a path; the short form
    // leaves the choice of path to the C++ side.
    ns.Class<BundleCfg>("BundleCfg")
        .StaticField("BundleLoadType", &BundleCfg::BundleLoadType)
        .StaticField("BundleCacheName", &BundleCfg::BundleCacheName)
        .StaticField("StreamingBunldeVersion", &BundleCfg::StreamingBunldeVersion)
        .StaticField("_IsStreamingFileInit", &BundleCfg::_IsStreamingFileInit)
        .StaticField("StreamingFilePath", &BundleCfg::StreamingFilePath)
        .Constant("Null_Hash", BundleCfg::Null_Hash.ToString())
        .StaticField("_LoadTypeMap", &BundleCfg::_LoadTypeMap)
        .StaticField("_BundleVersionMap", &BundleCfg::_BundleVersionMap)
        .StaticField("_BundleSizeMap", &BundleCfg::_BundleSizeMap)
        .StaticField("_StreamingBundleMap", &BundleCfg::_StreamingBundleMap)
        .StaticField("_CacheBundleVersionMap", &BundleCfg::_CacheBundleVersionMap)
        .StaticProperty("_CacheBundlePathMap", &CachePaths, &SetCachePaths)
        .Function("Init", &BundleCfg::Init)
        .Function("InitStreamingFile", [] { BundleCfg::InitStreamingFile(); })
        .Function("InitStreamingFile", [](std::string streamPath) { BundleCfg::InitStreamingFile(streamPath); })
        .Function("InitRemoteBundleVersion",
                  [](std::uint32_t newVersion, std::string_view path) {
                      // The script's path is resolved for read access before BundleCfg gets it;
                      // the version goes through unchanged.
                      return BundleCfg::InitRemoteBundleVersion(newVersion,
                                                                engine::ScriptPath(path, engine::ScriptAccess::Read));
                  })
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

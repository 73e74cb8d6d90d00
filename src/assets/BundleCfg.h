// The bundle catalogue: which bundles exist, their current versions and
// download sizes (from the remote version catalogue), which ship in the
// package (the package bundle list), and which version of each sits in the
// writable cache (persistent settings, one key per bundle path).
//
// Lookups use the bundle path exactly as passed; the operations that store a
// caller's path lower-case it first. Process-wide, main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bundle/BundleCache.h"

namespace GameFramework {

enum Bundle_Load_Type : std::int32_t {
    Remote_Only = 0,
    Cache_Priority = 1,
    Local_Priority = 2,
};

class BundleCfg {
public:
    using Hash128 = citadel::bundle::Hash128;

    static Bundle_Load_Type BundleLoadType;
    static std::string BundleCacheName;
    static const Hash128 Null_Hash;
    static std::map<std::string, Bundle_Load_Type> _LoadTypeMap;
    static std::map<std::string, std::uint32_t> _BundleVersionMap;
    static std::map<std::string, std::int64_t> _BundleSizeMap;
    static std::map<std::string, bool> _StreamingBundleMap;
    static std::map<std::string, std::uint32_t> _CacheBundleVersionMap;
    // Resolved cache file paths with the current version they were resolved
    // for, so a newer catalogue version is never answered from the memo.
    struct CachePathMemo {
        std::string path;
        std::uint32_t version = 0;
    };
    static std::map<std::string, CachePathMemo> _CacheBundlePathMap;
    static std::uint32_t StreamingBunldeVersion;
    static bool _IsStreamingFileInit;
    // Name of the built-in text resource holding the package bundle list.
    static std::string StreamingFilePath;

    static void Init(std::uint32_t streamingVersion);
    // Reads the package bundle list (the default resource when absent).
    static void InitStreamingFile(const std::optional<std::string>& streamPath = std::nullopt);
    // Reads the remote version catalogue at `path`. False, changing nothing,
    // when the file is missing, not a regular file, larger than
    // engine::kMaxCatalogueFileBytes or empty, or its first line is not
    // "__Version:<newVersion>". A line with a bad version, size or bundle
    // path throws citadel::ScriptError and also changes nothing: the whole
    // file is checked before any of it is applied.
    static bool InitRemoteBundleVersion(std::uint32_t newVersion, const std::string& path);

    static bool HasBundle(std::string_view path);
    static void SetBundleLoadType(std::string_view path, Bundle_Load_Type type);
    static Bundle_Load_Type GetBundleLoadType(std::string_view path);
    static void SetBundleVersion(std::string_view path, std::uint32_t ver);
    static void SetStreamingBundle(std::string_view path, bool flag);
    static std::uint32_t GetBundleVersion(std::string_view path);
    static std::int64_t GetBundleSize(std::string_view path);
    static std::uint32_t GetStreamingBundleVersion(std::string_view path);
    // The cache version record (0: no cached copy), memoised after the first
    // read.
    static std::uint32_t GetCacheBundleVersion(std::string_view path);
    static Hash128 ToHash(std::uint32_t version);
    // Records a newly stored cache copy (`ver` 0: the current version); drops
    // every other engine-cached version of the bundle.
    static void SaveCacheBunldeVersion(std::string_view path, std::uint32_t ver);
    // The file of a valid cached copy, or nullopt: when the cache record is
    // older than the current version, when the path is not a safe bundle
    // path, or (engine-cache mode) when the engine cache lacks the current
    // version. In store mode the file may not exist; the loader checks.
    static std::optional<std::string> GetBundleCachePath(std::string_view path);
    static bool IsStreamingBunldeValid(std::string_view path);
    static bool IsCacheBunldeValid(std::string_view path);

    // Back to the process start state (tests).
    static void ResetForTests();
};

}  // namespace GameFramework

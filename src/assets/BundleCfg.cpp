/*
 * Decides by version number whether the packaged or the cached copy of a bundle is new enough.
 * Init sets the package version, InitStreamingFile limits it to listed bundles, and
 * InitRemoteBundleVersion loads the versions that copies are measured against.
 * SaveCacheBunldeVersion records what the cache holds in the settings store, and
 * GetCacheBundleVersion reads it back. All of this state is static and shared, and version 0
 * stands for no copy or no known version.
 */
#include "assets/BundleCfg.h"

#include "assets/AssetConst.h"
#include "assets/BundleCatalogue.h"
#include "assets/BundleManager.h"
#include "assets/SignedContent.h"
#include "diagnostics/Logger.h"
#include "platform/engine/Resources.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/SettingsStore.h"

namespace GameFramework {

using citadel::bundle::BundleCache;

Bundle_Load_Type BundleCfg::BundleLoadType = Local_Priority;
std::string BundleCfg::BundleCacheName = "__data";
const BundleCfg::Hash128 BundleCfg::Null_Hash{};
std::map<std::string, Bundle_Load_Type> BundleCfg::_LoadTypeMap;
std::map<std::string, std::uint32_t> BundleCfg::_BundleVersionMap;
std::map<std::string, std::int64_t> BundleCfg::_BundleSizeMap;
std::map<std::string, bool> BundleCfg::_StreamingBundleMap;
std::map<std::string, std::uint32_t> BundleCfg::_CacheBundleVersionMap;
// Each memo keeps the version it was resolved for, so GetBundleCachePath can tell when it is
// stale.
std::map<std::string, BundleCfg::CachePathMemo> BundleCfg::_CacheBundlePathMap;
std::uint32_t BundleCfg::StreamingBunldeVersion = 0;
bool BundleCfg::_IsStreamingFileInit = false;
std::string BundleCfg::StreamingFilePath = "streaming_file";

namespace {

// The key is matched exactly as given. The Set methods store lower-cased paths, so callers of the
// Get methods pass lower case too: "UI/Login" misses the entry "ui/login" and gets the fallback.
template <class Map>
auto Lookup(const Map& map, std::string_view key, typename Map::mapped_type fallback) {
    const auto it = map.find(std::string(key));
    return it == map.end() ? fallback : it->second;
}

// The settings hold 32-bit signed integers; versions are stored bit for bit.
std::uint32_t ReadCacheRecord(const std::string& path) {
    // A path without a record reads as 0. Version 4294967295 is stored as -1, and this cast brings
    // it back unchanged.
    return static_cast<std::uint32_t>(citadel::engine::SettingsStore::Default().GetInt(path, 0));
}

void WriteCacheRecord(const std::string& path, std::uint32_t ver) {
    auto& settings = citadel::engine::SettingsStore::Default();
    settings.SetInt(path, static_cast<std::int32_t>(ver));
    settings.Save();
}

}  // namespace

// Call this before InitStreamingFile and InitRemoteBundleVersion, since it undoes the flag and the
// load type they set. The maps are not cleared, so versions entered earlier stay.
void BundleCfg::Init(std::uint32_t streamingVersion) {
    StreamingBunldeVersion = streamingVersion;
    BundleLoadType = Local_Priority;
    _IsStreamingFileInit = false;
    Logger::Log(" cacheing.path   " + BundleCache::Root());
    SignedContent::LogState();
}

void BundleCfg::InitStreamingFile(const std::optional<std::string>& streamPath) {
    const auto resource = citadel::engine::Resources::Load(streamPath.value_or(StreamingFilePath));
    const std::string text = resource ? resource->text() : std::string();
    if (text.empty()) Logger::LogError(" error InitStreamingFile");
    for (auto& entry : ParseStreamingList(text))
        _StreamingBundleMap[std::move(entry)] = true;
    // Set even when the resource was missing or empty. From here on, a bundle without an entry in
    // _StreamingBundleMap counts as not packaged.
    _IsStreamingFileInit = true;
}

// Reading, parsing and acceptance all finish before the maps are touched, so a refused catalogue
// leaves them as they were. An accepted one is merged: bundles it does not list keep their earlier
// versions. A malformed line throws, while the other refusals return false.
bool BundleCfg::InitRemoteBundleVersion(std::uint32_t newVersion, const std::string& path) {
    std::string why;
    const auto lines = SignedContent::ReadCatalogue(path, why);
    if (!lines) {
        if (SignedContent::Enabled()) Logger::LogError("InitRemoteBundleVersion: " + why);
        return false;
    }
    ParsedCatalogue catalogue;
    std::size_t badLine = 0;
    switch (ParseRemoteCatalogue(*lines, newVersion, catalogue, &badLine)) {
        case CatalogueRejection::None:
            break;
        case CatalogueRejection::Empty:
        case CatalogueRejection::VersionMismatch:
            return false;
        case CatalogueRejection::BadLine:
            throw citadel::ScriptError("InitRemoteBundleVersion: bad catalogue line " + std::to_string(badLine) +
                                       " in " + path);
    }
    if (!SignedContent::Accept(catalogue, why)) {
        Logger::LogError("InitRemoteBundleVersion: " + path + " is refused: " + why);
        return false;
    }
    for (const auto& line : catalogue.lines) {
        _BundleVersionMap[line.path] = line.version;
        // A line without a size leaves any size from an earlier catalogue in place.
        if (line.size) _BundleSizeMap[line.path] = *line.size;
    }
    BundleLoadType = Cache_Priority;
    return true;
}

// Before InitStreamingFile has run, any path counts as present if the package version is not 0.
bool BundleCfg::HasBundle(std::string_view path) {
    const auto lower = ToLowerPath(path);
    return _BundleVersionMap.count(lower) > 0 || GetStreamingBundleVersion(lower) != 0;
}

void BundleCfg::SetBundleLoadType(std::string_view path, Bundle_Load_Type type) {
    _LoadTypeMap[ToLowerPath(path)] = type;
}

Bundle_Load_Type BundleCfg::GetBundleLoadType(std::string_view path) {
    return Lookup(_LoadTypeMap, path, BundleLoadType);
}

void BundleCfg::SetBundleVersion(std::string_view path, std::uint32_t ver) { _BundleVersionMap[ToLowerPath(path)] = ver; }

void BundleCfg::SetStreamingBundle(std::string_view path, bool flag) { _StreamingBundleMap[ToLowerPath(path)] = flag; }

std::uint32_t BundleCfg::GetBundleVersion(std::string_view path) {
    return Lookup(_BundleVersionMap, path, std::uint32_t{0});
}

std::int64_t BundleCfg::GetBundleSize(std::string_view path) { return Lookup(_BundleSizeMap, path, std::int64_t{0}); }

std::uint32_t BundleCfg::GetStreamingBundleVersion(std::string_view path) {
    // Until the package list is read, every bundle is taken to be in the package at this version.
    if (!_IsStreamingFileInit) return StreamingBunldeVersion;
    return Lookup(_StreamingBundleMap, path, false) ? StreamingBunldeVersion : 0;
}

std::uint32_t BundleCfg::GetCacheBundleVersion(std::string_view path) {
    const std::string key(path);
    if (const auto it = _CacheBundleVersionMap.find(key); it != _CacheBundleVersionMap.end()) return it->second;
    const auto ver = ReadCacheRecord(key);
    // A missing record is remembered as 0 too, so the settings are read once per path.
    _CacheBundleVersionMap[key] = ver;
    return ver;
}

BundleCfg::Hash128 BundleCfg::ToHash(std::uint32_t version) { return Hash128::FromWords(0, 0, 0, version); }

void BundleCfg::SaveCacheBunldeVersion(std::string_view path, std::uint32_t ver) {
    const auto lower = ToLowerPath(path);
    // Zero asks for the catalogue version. With version 7 in the catalogue and 5 in the record,
    // passing 0 clears cached versions other than 7 and then records 7.
    if (ver == 0) ver = GetBundleVersion(lower);
    if (ver == GetCacheBundleVersion(lower)) return;
    if (IsSafeBundlePath(lower)) BundleCache::ClearOtherCachedVersions(lower, ToHash(ver));
    _CacheBundleVersionMap[lower] = ver;
    WriteCacheRecord(lower, ver);
}

std::optional<std::string> BundleCfg::GetBundleCachePath(std::string_view path) {
    const std::string key(path);
    const auto current = GetBundleVersion(key);
    // The version check comes before the memo: a memo made for an older
    // catalogue must not hand out a copy the new catalogue has outdated.
    if (GetCacheBundleVersion(key) < current) return std::nullopt;
    // The memo counts only for the version it was made for: once the catalogue moves from 7 to 8,
    // a path resolved for 7 is skipped and looked up again. Failed lookups are not remembered, so
    // the next call tries afresh.
    if (const auto it = _CacheBundlePathMap.find(key);
        it != _CacheBundlePathMap.end() && !it->second.path.empty() && it->second.version == current)
        return it->second.path;
    if (!IsSafeBundlePath(key)) return std::nullopt;

    std::string resolved;
    if (BundleManager::ReqBundleType == 1) {
        if (!BundleCache::IsVersionCached(key, ToHash(current), BundleCacheName)) return std::nullopt;
        auto file = BundleCache::FilePath(key, ToHash(current), BundleCacheName);
        if (!file) return std::nullopt;
        resolved = std::move(*file);
    } else {
        resolved = AssetConst::GetBundleCachePath(key);
    }
    _CacheBundlePathMap[key] = CachePathMemo{resolved, current};
    return resolved;
}

// Package version 3 against catalogue version 5 is not valid. A bundle without a catalogue version
// compares against 0, so any packaged copy of it will do.
bool BundleCfg::IsStreamingBunldeValid(std::string_view path) {
    const auto streaming = GetStreamingBundleVersion(path);
    return streaming != 0 && streaming >= GetBundleVersion(path);
}

// Relies on the recorded version alone; whether the file is there is not checked here.
bool BundleCfg::IsCacheBunldeValid(std::string_view path) {
    const auto cached = GetCacheBundleVersion(path);
    return cached != 0 && cached >= GetBundleVersion(path);
}

// Cache records in the settings store stay, so GetCacheBundleVersion reads them again after a
// reset.
void BundleCfg::ResetForTests() {
    BundleLoadType = Local_Priority;
    BundleCacheName = "__data";
    _LoadTypeMap.clear();
    _BundleVersionMap.clear();
    _BundleSizeMap.clear();
    _StreamingBundleMap.clear();
    _CacheBundleVersionMap.clear();
    _CacheBundlePathMap.clear();
    StreamingBunldeVersion = 0;
    _IsStreamingFileInit = false;
    StreamingFilePath = "streaming_file";
    SignedContent::ResetForTests();
}

}  // namespace GameFramework

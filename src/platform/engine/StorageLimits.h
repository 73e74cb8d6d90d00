// How much outside content may take: the largest download, the largest
// bundle, the largest unpacking and its expansion ratio, and the free disk
// space every write leaves untouched. Each value is a build setting (a
// positive whole number; a missing or malformed one gives the default):
//
//   download_max_bytes       update downloads and the batch downloader   2 GiB
//   bundle_max_bytes         a bundle whose size the catalogue omits   256 MiB
//   disk_free_reserve_bytes  free space every write keeps              100 MiB
//   unpack_max_bytes         all files one unpacking writes              4 GiB
//   unpack_max_ratio         bytes written per archive byte                100
//
// The free-space query can be replaced (tests provoke a full disk with it).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace citadel::engine {

class StorageLimits {
public:
    static std::int64_t DownloadMaxBytes();
    static std::int64_t BundleMaxBytes();
    static std::int64_t FreeSpaceReserve();
    static std::int64_t UnpackMaxBytes();
    static std::int64_t UnpackMaxRatio();

    // The build setting `key` as a positive number, else `fallback`.
    static std::int64_t Positive(std::string_view key, std::int64_t fallback);

    // Bytes an unprivileged writer may still put on the file system that
    // holds `path` (or its nearest existing folder); nullopt when unknown.
    static std::optional<std::int64_t> FreeBytes(const std::string& path);
    // Whether `bytes` more can be written beside `path` with the reserve
    // left free. An unknown free space counts as enough.
    static bool LeavesReserve(const std::string& path, std::int64_t bytes);

    using FreeSpaceQuery = std::function<std::optional<std::int64_t>(const std::string& path)>;
    // Replaces the free-space query; an empty function restores the real one.
    static void SetFreeSpaceQuery(FreeSpaceQuery query);
};

}  // namespace citadel::engine

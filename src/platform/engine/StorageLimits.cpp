/*
 * Turns build settings into byte limits and tells whether a write fits on the disk. LeavesReserve
 * takes the free space from FreeBytes, which asks the replacement query if one is set and
 * otherwise the file system, and compares what would remain with the reserve. The replacement
 * query is the only shared state here and is guarded by a mutex.
 */
#include "platform/engine/StorageLimits.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <mutex>

#include "platform/engine/BuildSettings.h"

namespace citadel::engine {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

std::mutex g_queryMutex;
StorageLimits::FreeSpaceQuery g_query;

std::optional<std::int64_t> QueryFileSystem(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path folder = path.empty() ? fs::path(".") : fs::path(path);
    struct statvfs info {};
    // The file itself or missing folders of it may not exist yet: then ask
    // the nearest folder that does.
    while (::statvfs(folder.c_str(), &info) != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        // The root is its own parent, so the comparison ends the climb there. With only /data
        // existing, /data/new/file is tried first, then /data/new, then /data.
        if (!missing || !folder.has_parent_path() || folder.parent_path() == folder) return std::nullopt;
        folder = folder.parent_path();
    }
    // Both factors are widened before multiplying, so the product is computed in 64 bits.
    return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

}  // namespace

std::int64_t StorageLimits::Positive(std::string_view key, std::int64_t fallback) {
    const auto text = BuildSettings::Find(key);
    if (!text) return fallback;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be one number: "100MB", "0" and a value too large for 64 bits all give
    // the fallback.
    if (ec != std::errc() || end != text->data() + text->size() || value <= 0) return fallback;
    return value;
}

std::int64_t StorageLimits::DownloadMaxBytes() { return Positive("download_max_bytes", 2048 * kMiB); }
std::int64_t StorageLimits::BundleMaxBytes() { return Positive("bundle_max_bytes", 256 * kMiB); }
std::int64_t StorageLimits::FreeSpaceReserve() { return Positive("disk_free_reserve_bytes", 100 * kMiB); }
std::int64_t StorageLimits::UnpackMaxBytes() { return Positive("unpack_max_bytes", 4096 * kMiB); }
std::int64_t StorageLimits::UnpackMaxRatio() { return Positive("unpack_max_ratio", 100); }

std::optional<std::int64_t> StorageLimits::FreeBytes(const std::string& path) {
    FreeSpaceQuery query;
    {
        // The query is copied under the lock but called outside it, so it may take long or call
        // SetFreeSpaceQuery without a deadlock.
        std::lock_guard lock(g_queryMutex);
        query = g_query;
    }
    return query ? query(path) : QueryFileSystem(path);
}

bool StorageLimits::LeavesReserve(const std::string& path, std::int64_t bytes) {
    const auto free = FreeBytes(path);
    if (!free) return true;
    // A negative size counts as zero, so it cannot add to the free space. With 150 MiB free and a
    // 100 MiB reserve, 50 MiB passes and one byte more does not.
    return *free - std::max<std::int64_t>(bytes, 0) >= FreeSpaceReserve();
}

void StorageLimits::SetFreeSpaceQuery(FreeSpaceQuery query) {
    std::lock_guard lock(g_queryMutex);
    g_query = std::move(query);
}

}  // namespace citadel::engine

// Build settings and the free-space query changed for one test and put back
// with the object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/engine/BuildSettings.h"
#include "platform/engine/StorageLimits.h"

namespace citadel::testing {

class ScopedBuildSetting {
public:
    ScopedBuildSetting(std::string key, const std::string& value)
        : _key(std::move(key)), _old(engine::BuildSettings::Find(_key)) {
        engine::BuildSettings::Set(_key, value);
    }
    ~ScopedBuildSetting() { engine::BuildSettings::Set(_key, _old.value_or(std::string())); }
    ScopedBuildSetting(const ScopedBuildSetting&) = delete;
    ScopedBuildSetting& operator=(const ScopedBuildSetting&) = delete;

private:
    std::string _key;
    std::optional<std::string> _old;
};

// While the object lives every file system reports `freeBytes` free, less
// what the files under `filling` (when given) hold: a small disk that fills
// up as they are written.
class ScopedFreeSpace {
public:
    explicit ScopedFreeSpace(std::int64_t freeBytes, std::filesystem::path filling = {}) {
        engine::StorageLimits::SetFreeSpaceQuery([freeBytes, filling](const std::string&) {
            std::int64_t used = 0;
            std::error_code ec;
            if (!filling.empty()) {
                for (auto it = std::filesystem::recursive_directory_iterator(filling, ec);
                     !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                    if (it->is_regular_file(ec)) used += static_cast<std::int64_t>(it->file_size(ec));
                }
            }
            return std::optional<std::int64_t>(freeBytes - used);
        });
    }
    ~ScopedFreeSpace() { engine::StorageLimits::SetFreeSpaceQuery({}); }
    ScopedFreeSpace(const ScopedFreeSpace&) = delete;
    ScopedFreeSpace& operator=(const ScopedFreeSpace&) = delete;
};

}  // namespace citadel::testing

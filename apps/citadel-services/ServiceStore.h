// What the reference services keep: voice messages as files in their data
// folder, indexed by file id in SQLite, and the analytics events posted to
// them. One connection, one lock: the HTTP handlers run on a thread pool.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace citadel::services {

struct StoredEvent {
    std::int64_t seq = 0;
    std::string dataType;
    std::string data;
    std::int64_t receivedMs = 0;
};

class ServiceStore {
public:
    // Opens (creating when missing) the store in `folder`; Ok() tells
    // whether it worked.
    explicit ServiceStore(std::string folder);
    ~ServiceStore();
    ServiceStore(const ServiceStore&) = delete;
    ServiceStore& operator=(const ServiceStore&) = delete;

    bool Ok() const { return _db != nullptr; }

    // Keeps `bytes` as a new message; its fresh file id, or nullopt when it
    // could not be written.
    std::optional<std::string> AddVoice(const std::string& bytes);
    // The bytes of message `fileId`; nullopt when there is none.
    std::optional<std::string> Voice(const std::string& fileId);

    bool AddEvent(const std::string& dataType, const std::string& data);
    std::vector<StoredEvent> Events();

    // A fresh file in the store's scratch folder, for the helper programs.
    std::string ScratchPath(const std::string& suffix);

private:
    bool _Exec(const char* sql);
    std::string _folder;
    sqlite3* _db = nullptr;
    std::mutex _lock;
};

// Whether `fileId` is of the form the store hands out (32 hex digits).
bool IsFileId(const std::string& fileId);

}  // namespace citadel::services

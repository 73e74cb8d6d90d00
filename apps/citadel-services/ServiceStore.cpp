/*
 * Keeps voice messages and analytics events on disk, with one SQLite connection guarded by a lock.
 * A message's bytes go to a file named after a fresh random id, and a row in the voice table makes
 * that id known; reading looks for the row first and then opens the file. Events live wholly in
 * the database. When opening or table creation fails the handle is null, so callers check Ok()
 * before using the store.
 */
#include "ServiceStore.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace citadel::services {
namespace {

// Each digit takes the low four bits of one draw, so the index stays within 0 to 15. The 32
// lowercase digits are the form IsFileId accepts. The lock is needed because handler threads share
// the static device.
std::string NewFileId() {
    static std::mutex lock;
    static std::random_device device;
    std::lock_guard guard(lock);
    static const char* digits = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += digits[device() & 15u];
    return id;
}

// Wall-clock time, which can be set back; Events therefore sorts by seq, not by this.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Owns one prepared statement. If preparing fails, stmt stays null, and stepping it gives neither
// SQLITE_DONE nor SQLITE_ROW, so callers see an ordinary failure. Declared after the lock guard,
// it is finalized before the lock is released.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Parameters count from 1, while the columns in Text count from 0. SQLITE_TRANSIENT makes
    // SQLite copy the bytes, so the string need not outlive the call.
    void Bind(int at, const std::string& text) {
        sqlite3_bind_text(stmt, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    // The text is fetched before its size, because the fetch may convert the value. Using the size
    // keeps embedded zero bytes; NULL becomes an empty string.
    std::string Text(int column) {
        auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : "";
    }
};

}  // namespace

// Voice puts the id into a file path, so separators and dots must not pass. Uppercase hex is
// refused too.
bool IsFileId(const std::string& fileId) {
    if (fileId.size() != 32) return false;
    for (char c : fileId) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

ServiceStore::ServiceStore(std::string folder) : _folder(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(_folder + "/voice", ec);
    std::filesystem::create_directories(_folder + "/scratch", ec);
    if (sqlite3_open_v2((_folder + "/services.db").c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it still has to be closed.
        sqlite3_close(_db);
        _db = nullptr;
        return;
    }
    // Waits up to two seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(_db, 2000);
    if (!_Exec("PRAGMA journal_mode=WAL") ||
        !_Exec("CREATE TABLE IF NOT EXISTS voice (id TEXT PRIMARY KEY, bytes INTEGER, received INTEGER)") ||
        !_Exec("CREATE TABLE IF NOT EXISTS events (seq INTEGER PRIMARY KEY AUTOINCREMENT, dataType TEXT, data TEXT,"
               " received INTEGER)")) {
        sqlite3_close(_db);
        _db = nullptr;
    }
}

ServiceStore::~ServiceStore() { sqlite3_close(_db); }

bool ServiceStore::_Exec(const char* sql) { return sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The file is written before the row is inserted, so a known id has its bytes on disk. The fresh
// name lets the write run outside the lock.
std::optional<std::string> ServiceStore::AddVoice(const std::string& bytes) {
    std::string id = NewFileId();
    std::string path = _folder + "/voice/" + id + ".amr";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // The flush brings out errors on buffered bytes while they can still be reported.
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) return std::nullopt;
    }
    std::lock_guard guard(_lock);
    Statement insert(_db, "INSERT INTO voice (id, bytes, received) VALUES (?, ?, ?)");
    insert.Bind(1, id);
    sqlite3_bind_int64(insert.stmt, 2, static_cast<sqlite3_int64>(bytes.size()));
    sqlite3_bind_int64(insert.stmt, 3, NowMs());
    if (sqlite3_step(insert.stmt) != SQLITE_DONE) return std::nullopt;
    return id;
}

std::optional<std::string> ServiceStore::Voice(const std::string& fileId) {
    if (!IsFileId(fileId)) return std::nullopt;
    {
        std::lock_guard guard(_lock);
        Statement find(_db, "SELECT id FROM voice WHERE id = ?");
        find.Bind(1, fileId);
        if (sqlite3_step(find.stmt) != SQLITE_ROW) return std::nullopt;
    }
    std::ifstream in(_folder + "/voice/" + fileId + ".amr", std::ios::binary);
    std::ostringstream bytes;
    // Streaming an empty file sets the fail bit, so that also gives nullopt.
    if (!in || !(bytes << in.rdbuf())) return std::nullopt;
    return bytes.str();
}

bool ServiceStore::AddEvent(const std::string& dataType, const std::string& data) {
    std::lock_guard guard(_lock);
    Statement insert(_db, "INSERT INTO events (dataType, data, received) VALUES (?, ?, ?)");
    insert.Bind(1, dataType);
    insert.Bind(2, data);
    sqlite3_bind_int64(insert.stmt, 3, NowMs());
    return sqlite3_step(insert.stmt) == SQLITE_DONE;
}

std::vector<StoredEvent> ServiceStore::Events() {
    std::lock_guard guard(_lock);
    std::vector<StoredEvent> events;
    Statement select(_db, "SELECT seq, dataType, data, received FROM events ORDER BY seq");
    while (sqlite3_step(select.stmt) == SQLITE_ROW) {
        events.push_back({sqlite3_column_int64(select.stmt, 0), select.Text(1), select.Text(2),
                          sqlite3_column_int64(select.stmt, 3)});
    }
    return events;
}

// Only builds a name; no file is created, and whoever writes the file removes it.
std::string ServiceStore::ScratchPath(const std::string& suffix) {
    return _folder + "/scratch/" + NewFileId() + suffix;
}

}  // namespace citadel::services

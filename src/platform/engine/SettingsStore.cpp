// Durability: the database runs in WAL mode and every Set is its own
// committed transaction, written to the log before Set returns; a process
// killed after that finds the value on the next open. synchronous=NORMAL
// keeps each commit in the log file (safe across a process crash) without
// an fsync per key; Save() checkpoints the log into the database.
#include "platform/engine/SettingsStore.h"

#include <sqlite3.h>

#include <filesystem>
#include <optional>

#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"

namespace citadel::engine {
namespace {

// These numbers are stored in the kind column, so changing one would misread databases already
// written.
enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };

// Owns one prepared statement. Finalizing nullptr does nothing, so one that was never prepared may
// be destroyed too; copying is off because two owners would finalize it twice.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

// The optional tells "never set" apart from a path set to the empty string.
std::optional<std::string>& DefaultPathOverride() {
    static std::optional<std::string> path;
    return path;
}

std::unique_ptr<SettingsStore>& DefaultStore() {
    static std::unique_ptr<SettingsStore> store;
    return store;
}

struct Connection {
    sqlite3* handle = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { sqlite3_close(handle); }
};

}  // namespace

// The connection is declared first so that it closes after its statements
// are finalized (a close with live statements fails and leaks it).
struct SettingsStore::Db {
    Connection connection;
    // An alias of the connection's handle: opening through &db writes straight into the owner that
    // will close it.
    sqlite3*& db = connection.handle;
    Statement upsert;
    Statement remove;
    Statement removeAll;

    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool Prepare(Statement& s, const char* sql) {
        return sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr) == SQLITE_OK;
    }
    // SQLite leaves the handle null only when it could not allocate one, hence the fixed text.
    std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

// Opens the database and reads every row into _values, from which all getters answer. _db is
// assigned last, so a non-null _db means the tables and the three statements are ready.
SettingsStore::SettingsStore(std::string path) : _path(std::move(path)) {
    std::error_code ec;
    const auto parent = std::filesystem::path(_path).parent_path();
    // The error code is not looked at here; a folder that could not be made shows up as a failed
    // open below.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);

    auto db = std::make_unique<Db>();
    // The chain stops at the first failing step, so Error() below describes that step. A database
    // locked by another connection is retried for up to 2000 ms.
    const bool opened =
        sqlite3_open_v2(_path.c_str(), &db->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
        sqlite3_busy_timeout(db->db, 2000) == SQLITE_OK && db->Exec("PRAGMA journal_mode=WAL") &&
        db->Exec("PRAGMA synchronous=NORMAL") &&
        db->Exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, "
                 "kind INTEGER NOT NULL, value)") &&
        db->Prepare(db->upsert,
                    "INSERT INTO settings (key, kind, value) VALUES (?1, ?2, ?3) "
                    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value") &&
        db->Prepare(db->remove, "DELETE FROM settings WHERE key = ?1") &&
        db->Prepare(db->removeAll, "DELETE FROM settings");
    if (!opened) {
        EngineLog::LogError("SettingsStore: cannot open " + _path + ": " + db->Error() +
                            "; settings are kept in memory only");
        // _db stays null, so setters and deletes skip the database and work on _values alone.
        return;
    }
    // Declared after db so that it is finalized while the connection is still open.
    Statement all;
    if (db->Prepare(all, "SELECT key, kind, value FROM settings")) {
        while (sqlite3_step(all.stmt) == SQLITE_ROW) {
            const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(all.stmt, 0));
            if (!k) continue;
            switch (sqlite3_column_int(all.stmt, 1)) {
                case kInt: _values[k] = sqlite3_column_int(all.stmt, 2); break;
                case kFloat: _values[k] = static_cast<float>(sqlite3_column_double(all.stmt, 2)); break;
                // Takes kString and any kind number not known here, read as text.
                default: {
                    const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(all.stmt, 2));
                    // Asked after sqlite3_column_text, which may convert the value and so change
                    // its length. The explicit count keeps NUL bytes inside the value.
                    const int n = sqlite3_column_bytes(all.stmt, 2);
                    _values[k] = v ? std::string(v, static_cast<std::size_t>(n)) : std::string();
                }
            }
        }
    }
    _db = std::move(db);
}

SettingsStore::~SettingsStore() {
    // A passive checkpoint copies what it can without waiting for other connections; its result is
    // ignored, since the commits are already in the log.
    if (_db) _db->Exec("PRAGMA wal_checkpoint(PASSIVE)");
}

SettingsStore& SettingsStore::Default() {
    auto& store = DefaultStore();
    // Opened on first use, so a path set before that costs no extra open.
    if (!store) store = std::make_unique<SettingsStore>(DefaultPath());
    return *store;
}

std::string SettingsStore::DefaultPath() {
    const auto& custom = DefaultPathOverride();
    return custom ? *custom : Application::persistentFolder() + "/settings.db";
}

void SettingsStore::SetDefaultPath(std::string path) {
    DefaultPathOverride() = std::move(path);
    // Closes the current store, so references obtained from Default() earlier must not be used
    // again. The next Default() opens the new path.
    DefaultStore().reset();
}

bool SettingsStore::ok() const { return _db != nullptr; }

// Writes the row first, then the memory copy. A failed write is logged and the new value still
// goes into memory, so this run reads it back although the file lacks it.
void SettingsStore::Put(std::string_view key, Value value) {
    if (_db) {
        sqlite3_stmt* s = _db->upsert.stmt;
        // SQLite refuses to bind to a statement that was stepped and not reset.
        sqlite3_reset(s);
        // The length is passed because a string_view need not end in NUL; SQLITE_TRANSIENT makes
        // SQLite take its own copy.
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (const int* i = std::get_if<int>(&value)) {
            sqlite3_bind_int(s, 2, kInt);
            sqlite3_bind_int(s, 3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            sqlite3_bind_int(s, 2, kFloat);
            // Widening a finite float to double is exact, so the cast back on loading returns the
            // same float.
            sqlite3_bind_double(s, 3, static_cast<double>(*f));
        } else {
            const auto& text = std::get<std::string>(value);
            sqlite3_bind_int(s, 2, kString);
            sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(s) != SQLITE_DONE)
            EngineLog::LogError("SettingsStore: cannot write key " + std::string(key) + ": " + _db->Error());
        sqlite3_reset(s);
    }
    // The key is copied into a string only when it is new.
    const auto it = _values.find(key);
    if (it != _values.end())
        it->second = std::move(value);
    else
        _values.emplace(std::string(key), std::move(value));
}

void SettingsStore::SetInt(std::string_view key, int value) { Put(key, value); }
void SettingsStore::SetFloat(std::string_view key, float value) { Put(key, value); }
void SettingsStore::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }

// There is no conversion between kinds: after SetFloat("volume", 1.0f), GetInt("volume", 5)
// returns 5, just as for a missing key.
int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    const auto it = _values.find(key);
    const int* v = it == _values.end() ? nullptr : std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = _values.find(key);
    const float* v = it == _values.end() ? nullptr : std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = _values.find(key);
    const std::string* v = it == _values.end() ? nullptr : std::get_if<std::string>(&it->second);
    return v ? *v : std::string(defaultValue);
}

// Ignores the kind, so this can be true while a getter of another kind returns its default.
bool SettingsStore::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

void SettingsStore::DeleteKey(std::string_view key) {
    if (_db) {
        sqlite3_stmt* s = _db->remove.stmt;
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        // Deleting a key that has no row also ends in SQLITE_DONE, so it logs nothing.
        if (sqlite3_step(s) != SQLITE_DONE)
            EngineLog::LogError("SettingsStore: cannot delete key " + std::string(key) + ": " + _db->Error());
        sqlite3_reset(s);
    }
    const auto it = _values.find(key);
    if (it != _values.end()) _values.erase(it);
}

void SettingsStore::DeleteAll() {
    if (_db) {
        // Removes the rows but not the table, so the prepared statements stay usable.
        sqlite3_stmt* s = _db->removeAll.stmt;
        sqlite3_reset(s);
        if (sqlite3_step(s) != SQLITE_DONE) EngineLog::LogError("SettingsStore: cannot delete all: " + _db->Error());
        sqlite3_reset(s);
    }
    _values.clear();
}

void SettingsStore::Save() {
    // Without a database this does nothing and logs nothing. Values are committed by their setters
    // already; this only moves them from the log into the main file.
    if (_db && !_db->Exec("PRAGMA wal_checkpoint(PASSIVE)"))
        EngineLog::LogError("SettingsStore: save failed: " + _db->Error());
}

}  // namespace citadel::engine

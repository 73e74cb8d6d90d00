// Persistent key-value settings: int, float and string values by key, in a
// SQLite database in WAL mode. Every Set commits at once, so a key that was
// set survives the process being killed at any later moment; Save() only
// checkpoints the log into the main file.
//
// A key holds one value of one kind; setting another kind replaces it, and
// reading it as a different kind gives the default. Reads come from a copy
// kept in memory. Main thread only.
//
// When the database cannot be opened or written, the store keeps working
// from memory (values are then lost at exit) and writes an error line to
// the engine log; ok() tells.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace citadel::engine {

class SettingsStore {
public:
    // Opens (creating when missing) the database at `path`, parent folders
    // included.
    explicit SettingsStore(std::string path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The process-wide store at DefaultPath(), opened on first use.
    static SettingsStore& Default();
    // Application::persistentFolder() + "/settings.db" unless set.
    static std::string DefaultPath();
    // Changes the default store's file; the open default store (if any) is
    // closed and the next Default() opens the new path.
    static void SetDefaultPath(std::string path);

    bool ok() const;
    const std::string& path() const { return _path; }

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Checkpoints the write-ahead log. Values are durable without it.
    void Save();

private:
    using Value = std::variant<int, float, std::string>;
    void Put(std::string_view key, Value value);
    struct Db;

    std::string _path;
    std::unique_ptr<Db> _db;
    std::map<std::string, Value, std::less<>> _values;
};

}  // namespace citadel::engine

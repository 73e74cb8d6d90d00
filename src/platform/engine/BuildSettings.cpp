/*
 * Keeps one process-wide map of settings, filled from "key = value" text, and answers lookups from
 * it. Find, Get and Set first make sure the default file was tried, then take g_mutex for their
 * own work. A load parses into a separate map and moves it in only on success, so readers see
 * either the old values or the new ones. Values put in with Set last until the next successful
 * load replaces the map.
 */
#include "platform/engine/BuildSettings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace citadel::engine {
namespace {

std::mutex g_mutex;
std::map<std::string, std::string, std::less<>> g_values;
bool g_defaultTried = false;
bool g_defaultResult = false;
std::string g_defaultError;

// The result is a view into the caller's text and must not outlive it. Dropping '\r' lets files
// with CRLF line ends work, as they are read in binary.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return true;
}

// The caller must hold g_mutex.
bool LoadUnlocked(const std::string& path, std::string* error) {
    std::string text;
    if (!ReadFile(path, text)) {
        if (error) *error = "cannot read build settings file \"" + path + "\"";
        return false;
    }
    // Parse may fill part of its map before it meets a bad line, so it gets a local one.
    std::map<std::string, std::string, std::less<>> parsed;
    std::string why;
    if (!BuildSettings::Parse(text, parsed, &why)) {
        if (error) *error = "build settings file \"" + path + "\": " + why;
        return false;
    }
    g_values = std::move(parsed);
    return true;
}

// g_mutex is not recursive, so the check releases it before LoadDefault locks it again. If two
// threads both pass the check, LoadDefault tests the flag under its own lock and loads once.
void EnsureDefaultLoaded() {
    {
        std::lock_guard lock(g_mutex);
        if (g_defaultTried) return;
    }
    BuildSettings::LoadDefault();
}

}  // namespace

bool BuildSettings::Parse(std::string_view text, std::map<std::string, std::string, std::less<>>& out,
                          std::string* error) {
    int lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        const auto nl = text.find('\n');
        std::string_view line = Trim(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (line.empty() || line.front() == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || Trim(line.substr(0, eq)).empty()) {
            if (error) *error = "line " + std::to_string(lineNo) + " is not \"key = value\"";
            return false;
        }
        // The first '=' splits the line, so "a = b=c" gives key "a" and value "b=c". An empty
        // value is accepted, and a repeated key keeps its last value.
        out[std::string(Trim(line.substr(0, eq)))] = std::string(Trim(line.substr(eq + 1)));
    }
    return true;
}

bool BuildSettings::Load(const std::string& path, std::string* error) {
    std::lock_guard lock(g_mutex);
    g_defaultTried = true;
    return LoadUnlocked(path, error);
}

bool BuildSettings::LoadDefault(std::string* error) {
    std::lock_guard lock(g_mutex);
    if (!g_defaultTried) {
        g_defaultTried = true;
        const char* env = std::getenv("CITADEL_BUILD_SETTINGS");
        const std::string path =
            env && *env ? std::string(env) : ExecutableFolder() + "/build-settings.ini";
        g_defaultResult = LoadUnlocked(path, &g_defaultError);
    }
    if (error) *error = g_defaultError;
    return g_defaultResult;
}

std::optional<std::string> BuildSettings::Find(std::string_view key) {
    EnsureDefaultLoaded();
    std::lock_guard lock(g_mutex);
    const auto it = g_values.find(key);
    if (it == g_values.end()) return std::nullopt;
    return it->second;
}

std::string BuildSettings::Get(std::string_view key) { return Find(key).value_or(std::string{}); }

void BuildSettings::Set(std::string_view key, std::string_view value) {
    EnsureDefaultLoaded();
    std::lock_guard lock(g_mutex);
    g_values[std::string(key)] = std::string(value);
}

std::string BuildSettings::ExecutableFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

}  // namespace citadel::engine

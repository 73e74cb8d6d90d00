/*
 * Finds a file by its path without extension, reads it whole and hands out its bytes as a shared
 * asset. A load normalises the path, looks it up in the cache, and only on a miss joins it to the
 * root and searches the disk. Failures are not cached, so a file that appears later is found by
 * the next call. The root and the cache sit in one function-local state without a lock, so calls
 * must not overlap across threads.
 */
#include "platform/engine/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SafePath.h"

namespace citadel::engine {
namespace fs = std::filesystem;
namespace {

struct ResourceState {
    std::string root;
    std::map<std::string, std::shared_ptr<TextAsset>, std::less<>> cache;
};

ResourceState& State() {
    static ResourceState state;
    return state;
}

std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

// The exact name wins; otherwise file stems are compared, with only the last extension cut: "a.b"
// finds "a.b.txt", while "a" does not.
std::optional<fs::path> FindFile(const std::string& joined) {
    std::error_code ec;
    const fs::path exact(joined);
    if (fs::is_regular_file(exact, ec)) return exact;
    const fs::path folder = exact.parent_path();
    const std::string stem = exact.filename().string();
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().stem().string() == stem && it->path().has_extension())
            matches.push_back(it->path());
    }
    if (matches.empty()) return std::nullopt;
    // Directory iteration has no set order, so taking the smallest path keeps the choice the same
    // from run to run.
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

void Resources::SetRoot(std::string folder) {
    auto& s = State();
    s.root = std::move(folder);
    s.cache.clear();
}

std::string Resources::Root() {
    const auto& root = State().root;
    return root.empty() ? Application::dataFolder() + "/Resources" : root;
}

std::shared_ptr<TextAsset> Resources::Load(std::string_view path) {
    auto& s = State();
    const auto normalized = NormalizeRelative(path);
    if (!normalized || normalized->empty()) {
        if (!normalized) EngineLog::LogError("Resources.Load refused a path outside the resources folder: " + std::string(path));
        return nullptr;
    }
    // The key is the normalised path, so "ui//atlas" and "./ui/atlas" share one entry.
    if (const auto hit = s.cache.find(*normalized); hit != s.cache.end()) return hit->second;
    const auto joined = SafeJoin(Root(), *normalized);
    if (!joined) return nullptr;
    const auto file = FindFile(*joined);
    if (!file) return nullptr;
    auto bytes = ReadFile(*file);
    if (!bytes) return nullptr;
    auto asset = std::make_shared<TextAsset>(fs::path(*normalized).filename().string(), std::move(*bytes));
    s.cache.emplace(*normalized, asset);
    return asset;
}

void Resources::UnloadUnused() {
    // A count of 1 means the cache is the only owner left.
    std::erase_if(State().cache, [](const auto& entry) { return entry.second.use_count() == 1; });
}

void Resources::UnloadAll() { State().cache.clear(); }

}  // namespace citadel::engine

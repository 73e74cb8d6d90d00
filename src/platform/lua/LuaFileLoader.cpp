/*
 * Finds script text by name and holds the one process-wide published loader. ReadFile() tries the
 * bundles in registration order under a shortened key, then each search folder with the name as
 * given; the first hit wins and no hit gives nullopt. Ownership is shared: the published slot is
 * one owner among possibly several, and bundles are held only through shared pointers.
 */
#include "platform/lua/LuaFileLoader.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/engine/SafePath.h"

namespace citadel::lua {
namespace {
std::shared_ptr<LuaFileLoader>& Published() {
    static std::shared_ptr<LuaFileLoader> loader;
    return loader;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file sets only the fail bit of `bytes`, so it comes back as an empty string and not
    // as missing.
    if (in.bad()) return std::nullopt;
    return std::move(bytes).str();
}
}  // namespace

LuaFileLoader* LuaFileLoader::Instance() { return Published().get(); }

std::shared_ptr<LuaFileLoader> LuaFileLoader::Shared() { return Published(); }

void LuaFileLoader::Publish(std::shared_ptr<LuaFileLoader> loader) { Published() = std::move(loader); }

void LuaFileLoader::AddSearchPath(std::string path, bool front) {
    // Trailing slashes are cut so that "scripts/" and "scripts" count as one folder. A path of
    // slashes alone, such as "/", has no other character to stop at and is kept.
    const std::size_t end = path.find_last_not_of('/');
    if (end != std::string::npos) path.resize(end + 1);
    if (std::find(_searchPaths.begin(), _searchPaths.end(), path) != _searchPaths.end()) return;
    if (front) _searchPaths.insert(_searchPaths.begin(), std::move(path));
    else _searchPaths.push_back(std::move(path));
}

bool LuaFileLoader::RemoveSearchPath(std::string_view path) {
    auto it = std::find(_searchPaths.begin(), _searchPaths.end(), path);
    if (it == _searchPaths.end()) return false;
    _searchPaths.erase(it);
    return true;
}

void LuaFileLoader::AddSearchBundle(std::string name, std::shared_ptr<ScriptBundle> bundle) {
    for (auto& entry : _bundles) {
        if (entry.first == name) {
            entry.second = std::move(bundle);
            return;
        }
    }
    _bundles.emplace_back(std::move(name), std::move(bundle));
}

std::optional<std::string> LuaFileLoader::ReadFile(std::string_view fileName) {
    if (auto bytes = ReadFromBundles(fileName)) return bytes;
    return ReadFromSearchPaths(fileName);
}

std::string LuaFileLoader::BundleKey(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    // Only the last dot is cut: "ui.main.lua" gives "ui.main", while "ui.main" without an
    // extension gives "ui".
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string_view::npos) base = base.substr(0, dot);
    std::string key(base);
    // std::tolower needs a value in the unsigned char range, so a byte above 0x7f must not arrive
    // as a negative number.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

std::optional<std::string> LuaFileLoader::ReadFromBundles(std::string_view fileName) const {
    if (_bundles.empty()) return std::nullopt;
    const std::string key = BundleKey(fileName);
    for (const auto& [name, bundle] : _bundles) {
        // A name may be registered with a null bundle; it keeps its place and is passed over.
        if (!bundle) continue;
        if (auto bytes = bundle->ReadText(key)) return bytes;
    }
    return std::nullopt;
}

std::optional<std::string> LuaFileLoader::ReadFromSearchPaths(std::string_view fileName) const {
    for (const std::string& root : _searchPaths) {
        const auto path = engine::SafeJoin(root, fileName);
        if (!path) return std::nullopt;  // the name itself leaves every root
        if (auto bytes = ReadWholeFile(*path)) return bytes;
    }
    return std::nullopt;
}

void LuaFileLoader::Dispose() {
    const auto keep = weak_from_this().lock();  // unpublishing may drop the last owner
    _searchPaths.clear();
    _bundles.clear();
    if (Published().get() == this) Published().reset();
}

}  // namespace citadel::lua

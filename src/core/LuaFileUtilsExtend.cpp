/*
 * Supplies script text to the bridge from bundles or from loose files, as the configuration's
 * useLocalAssets says at each call. AddLuaFolder records where to look, ReadFile searches there,
 * and Dispose gives back the bundle references. The bundle source and the development root are
 * statics outside the loader, so they can be set before Init publishes one and they outlast its
 * disposal.
 */
#include "core/LuaFileUtilsExtend.h"

#include <fstream>
#include <sstream>

#include "core/detail/BundleScripts.h"
#include "core/runtime/GameConfig.h"
#include "diagnostics/Logger.h"
#include "platform/engine/SafePath.h"
#include "platform/engine/ScriptError.h"

namespace GameFramework {
namespace {
LuaFileUtilsExtend::BundleSource& Source() {
    static LuaFileUtilsExtend::BundleSource source;
    return source;
}

std::string& DevelopmentRoot() {
    static std::string root;
    return root;
}

// "Lua/Launch" is registered as "Launch"; "Lua/Launch.respak" too.
std::string RegisteredName(const std::string& folder) {
    const std::size_t slash = folder.find_last_of('/');
    std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // The dot > 0 test keeps a name whose only dot comes first from being emptied: ".cfg" stays
    // ".cfg", while "a.b.respak" becomes "a.b".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}
}  // namespace

void LuaFileUtilsExtend::SetBundleSource(BundleSource source) { Source() = std::move(source); }

std::shared_ptr<citadel::lua::ScriptBundle> LuaFileUtilsExtend::ScriptsOf(citadel::bundle::AssetBundlePtr bundle) {
    // Null is passed on, so AddLuaFolder sees a failed load and throws.
    if (!bundle) return nullptr;
    return std::make_shared<detail::BundleScripts>(std::move(bundle));
}

void LuaFileUtilsExtend::SetDevelopmentRoot(std::string root) { DevelopmentRoot() = std::move(root); }

void LuaFileUtilsExtend::Init() {
    if (citadel::lua::LuaFileLoader::Instance()) return;
    citadel::lua::LuaFileLoader::Publish(std::make_shared<LuaFileUtilsExtend>());
}

LuaFileUtilsExtend* LuaFileUtilsExtend::Instance() {
    return dynamic_cast<LuaFileUtilsExtend*>(citadel::lua::LuaFileLoader::Instance());
}

bool LuaFileUtilsExtend::InDevelopmentMode() {
    const GameConfig* config = GameConfig::instance();
    return config && config->useLocalAssets;
}

void LuaFileUtilsExtend::AddLuaFolder(const std::string& luaFolder, const std::string& md5) {
    (void)md5;
    folderPaths.push_back(luaFolder);
    if (InDevelopmentMode()) {
        AddSearchPath(luaFolder, false);
        return;
    }
    Logger::Log(" add lua  file:" + luaFolder);
    const BundleSource& source = Source();
    // Tested before the call because an empty std::function would throw its own exception; no
    // reference has been taken or recorded yet.
    if (!source.load) throw citadel::ScriptError("no script bundle source for " + luaFolder);
    auto bundle = source.load(luaFolder);
    // The load took a reference whatever its outcome; Dispose gives it back.
    _referencedPaths.push_back(luaFolder);
    if (!bundle) throw citadel::ScriptError(luaFolder + " cannot be loaded");
    AddSearchBundle(RegisteredName(luaFolder), std::move(bundle));
}

std::optional<std::string> LuaFileUtilsExtend::ReadFile(std::string_view fileName) {
    // The mode is read at each call, but a folder is registered for one mode only, so the switch
    // must not change between adding folders and reading scripts.
    if (InDevelopmentMode()) return ReadFromFile(fileName);
    return ReadFromBundle(fileName);
}

std::optional<std::string> LuaFileUtilsExtend::ReadFromBundle(std::string_view fileName) const {
    return ReadFromBundles(fileName);
}

std::optional<std::string> LuaFileUtilsExtend::ReadFromFile(std::string_view fileName) const {
    const std::string& root = DevelopmentRoot();
    if (root.empty()) return std::nullopt;
    for (const std::string& folder : SearchPaths()) {
        const auto base = citadel::engine::SafeJoin(root, folder);
        // A folder that cannot be joined to the root is skipped, and so is one without the file;
        // the first file that opens wins. Root "/d", folder "Lua/Launch" and name "Launch.lua"
        // give "/d/Lua/Launch/Launch.lua".
        if (!base) continue;
        const auto path = citadel::engine::SafeJoin(*base, fileName);
        if (!path) return std::nullopt;  // the name would leave the folder
        std::ifstream in(*path, std::ios::binary);
        if (!in) continue;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return std::move(bytes).str();
    }
    return std::nullopt;
}

void LuaFileUtilsExtend::Dispose() {
    // Keeps the loader alive until this method returns, even if the base disposal drops the last
    // other reference.
    const auto keep = weak_from_this().lock();
    // Moved out first, so a second Dispose finds nothing to release. A folder loaded twice is
    // listed twice and released twice, one release for each load.
    const auto referenced = std::move(_referencedPaths);
    _referencedPaths.clear();
    folderPaths.clear();
    // Handles first, so the manager's unloading finds no holder left here.
    citadel::lua::LuaFileLoader::Dispose();
    const BundleSource& source = Source();
    if (source.release)
        for (const std::string& path : referenced) source.release(path);
}

}  // namespace GameFramework

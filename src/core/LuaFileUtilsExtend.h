// The framework's script file loader: reads every script the bridge runs or
// requires out of the registered script bundles, by base name (see
// LuaFileLoader.h). Folders are added with AddLuaFolder: each one's bundle is
// loaded whole through the bundle manager (one reference, held until
// Dispose) and registered under its last path component. In development mode
// (GameConfig::useLocalAssets) a folder becomes a search path instead and
// nothing is read from bundles; loose script files are read only when a
// development root is set (SetDevelopmentRoot), from root/<folder>/<file>.
//
// Script text goes to the bridge byte for byte: nothing is decrypted,
// checked or rewritten here. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bundle/AssetBundle.h"
#include "platform/lua/LuaFileLoader.h"

namespace GameFramework {

class LuaFileUtilsExtend : public citadel::lua::LuaFileLoader {
public:
    // Where script bundles come from: `load` loads a bundle path synchronously,
    // taking one reference on it whatever the outcome, and returns its scripts
    // (nullptr when it cannot be loaded); `release` gives that reference back
    // with immediate unloading. The bundle manager is the source in the client.
    struct BundleSource {
        std::function<std::shared_ptr<citadel::lua::ScriptBundle>(const std::string& path)> load;
        std::function<void(const std::string& path)> release;
    };
    static void SetBundleSource(BundleSource source);
    // The scripts of an opened bundle, every asset made resident at once.
    static std::shared_ptr<citadel::lua::ScriptBundle> ScriptsOf(citadel::bundle::AssetBundlePtr bundle);

    // The folder that development-mode search paths are relative to; empty
    // (the default) reads nothing in development mode.
    static void SetDevelopmentRoot(std::string root);

    // Publishes a new loader when none is published; otherwise nothing.
    static void Init();
    // The published loader when it is one of these, else nullptr.
    static LuaFileUtilsExtend* Instance();

    // Appends `luaFolder` to folderPaths, then registers it: as a search path
    // in development mode, else by loading its bundle (logged as
    // " add lua  file:<folder>"). Throws ScriptError when the bundle cannot be
    // loaded; nothing is registered then. `md5` is accepted and not used.
    void AddLuaFolder(const std::string& luaFolder, const std::string& md5 = {});

    // In development mode the loose file under the development root (nullopt
    // without one), else ReadFromBundle(fileName).
    std::optional<std::string> ReadFile(std::string_view fileName) override;
    // The first registered bundle holding the file's lower-case base name.
    std::optional<std::string> ReadFromBundle(std::string_view fileName) const;
    std::optional<std::string> ReadFromFile(std::string_view fileName) const;

    // Releases one reference per bundle this loader took, empties
    // folderPaths, and runs the base disposal (search paths and bundle handles
    // dropped, loader unpublished).
    void Dispose() override;

    // The folders added, in order, duplicates kept.
    std::vector<std::string> folderPaths;

private:
    static bool InDevelopmentMode();

    std::vector<std::string> _referencedPaths;  // bundles this loader holds a reference on
};

}  // namespace GameFramework

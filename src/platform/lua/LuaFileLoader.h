// The script file loader: where the bridge reads every script it runs or
// requires. One loader is published process-wide; a state that installed the
// loader (LuaState::InstallLoader) asks the published one.
//
// The base reads from two places: the registered script bundles, looked up by
// the file's base name in lower case ("Scripts/Main.LUA" is main), visited in
// the order they were registered so the first one holding a name wins; and the
// search paths, folders on disk joined safely with the requested name.
// Subclasses override ReadFile() to choose between them.
//
// The loader never unloads a bundle: it only drops its handles on Dispose();
// whoever loaded a bundle unloads it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace citadel::lua {

// A bundle of script texts, read by lower-case base name.
class ScriptBundle {
public:
    virtual ~ScriptBundle() = default;
    // The bytes of the text asset `name` (lower case, no extension), or nothing.
    virtual std::optional<std::string> ReadText(std::string_view name) = 0;
};

class LuaFileLoader : public std::enable_shared_from_this<LuaFileLoader> {
public:
    virtual ~LuaFileLoader() = default;

    // The published loader, or nullptr.
    static LuaFileLoader* Instance();
    static std::shared_ptr<LuaFileLoader> Shared();
    // Publishes `loader`, replacing the published one; nullptr unpublishes.
    static void Publish(std::shared_ptr<LuaFileLoader> loader);

    // Adds a folder to search, at the front or the back. Duplicates are ignored.
    void AddSearchPath(std::string path, bool front = false);
    bool RemoveSearchPath(std::string_view path);
    const std::vector<std::string>& SearchPaths() const { return _searchPaths; }

    // Registers a bundle under `name`; a name registered again keeps its place
    // and takes the new bundle.
    void AddSearchBundle(std::string name, std::shared_ptr<ScriptBundle> bundle);
    const std::vector<std::pair<std::string, std::shared_ptr<ScriptBundle>>>& SearchBundles() const {
        return _bundles;
    }

    // The bytes of a script, or nothing when not found. Called for every file
    // the bridge runs and every module it requires. The base asks the bundles
    // first, then the search paths.
    virtual std::optional<std::string> ReadFile(std::string_view fileName);

    // Lower-case base name without extension: "logic/battle/Unit.lua" gives "unit".
    static std::string BundleKey(std::string_view fileName);
    // The first registered bundle holding the key of `fileName`.
    std::optional<std::string> ReadFromBundles(std::string_view fileName) const;
    // The file under the first search path holding it; names that would leave
    // a search path (.., absolute) are refused.
    std::optional<std::string> ReadFromSearchPaths(std::string_view fileName) const;

    // Clears the search paths and the bundle handles and unpublishes this
    // loader if it is the published one.
    virtual void Dispose();

private:
    std::vector<std::string> _searchPaths;
    std::vector<std::pair<std::string, std::shared_ptr<ScriptBundle>>> _bundles;
};

}  // namespace citadel::lua

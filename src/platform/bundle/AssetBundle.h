// An opened ".respak" bundle. Opening validates the header and the index
// (see Respak.h) and keeps the bytes: a memory map for files, an owned copy
// for memory. Loading an asset checks its CRC, copies its bytes into an
// Asset and remembers it, so asking twice yields the same object.
//
// Asynchronous opening runs on one worker thread, which also checks every
// asset's CRC and reports progress by bytes checked. Progress and result
// reach the opening through engine BackgroundWork, on the main thread at the
// start of a frame (in a deterministic run, at the frame fixed by the
// bundle's size). An opening dropped before it finishes discards its result.
//
// Main thread only, except where noted.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/bundle/Asset.h"
#include "platform/bundle/MappedFile.h"
#include "platform/bundle/Respak.h"
#include "platform/engine/Operation.h"

namespace citadel::bundle {

class AssetBundle;
using AssetBundlePtr = std::shared_ptr<AssetBundle>;

// An asynchronous open: an engine Operation whose result is the bundle.
class BundleOpening final : public engine::Operation {
public:
    // The opened bundle once done; nullptr on failure or before.
    AssetBundlePtr assetBundle() const { return _bundle; }

private:
    friend struct AsyncOpenAccess;
    AssetBundlePtr _bundle;
};

using BundleOpeningPtr = std::shared_ptr<BundleOpening>;

class AssetBundle {
public:
    // nullptr when the file is missing, unreadable or not a valid bundle (the
    // reason goes to `error`, and is logged by the callers that care).
    static AssetBundlePtr LoadFromFile(const std::string& path, std::string* error = nullptr);
    static AssetBundlePtr LoadFromMemory(std::string bytes, std::string* error = nullptr);

    // Never nullptr; the opening finishes with a bundle or with an error.
    static BundleOpeningPtr LoadFromFileAsync(const std::string& path);
    static BundleOpeningPtr LoadFromMemoryAsync(std::string bytes);

    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    // The engine name stored in the file ("lua/launch"); empty when none.
    const std::string& name() const { return _name; }

    // False once unloaded: an unloaded bundle answers every query as empty.
    bool IsAlive() const { return _index.has_value(); }

    bool Contains(std::string_view name) const;
    // Asset names in index order; empty once unloaded.
    std::vector<std::string> GetAllAssetNames() const;
    // The type of the named asset, "" when absent.
    std::string GetAssetType(std::string_view name) const;

    // The named asset (exact name, else the first with that last segment),
    // loaded once and then shared. nullptr when absent, when the bundle is
    // unloaded, or when its bytes fail their CRC (logged: a damaged file is
    // never trusted).
    AssetPtr LoadAsset(std::string_view name);
    // Every asset; damaged ones are left out.
    std::vector<AssetPtr> LoadAllAssets();

    // Closes the bundle. With `unloadAllLoadedObjects` every object loaded
    // from it is destroyed too; without, they stay usable. A second call
    // does nothing.
    void Unload(bool unloadAllLoadedObjects);

    // Bytes of the file held open (mapped or owned).
    std::size_t byteSize() const { return _file.size(); }

private:
    struct Private {};

public:
    AssetBundle(Private, std::unique_ptr<MappedFile> map, std::string owned);

private:
    friend struct AsyncOpenAccess;
    static AssetBundlePtr Make(std::unique_ptr<MappedFile> map, std::string owned, std::string* error);
    bool Parse(std::string* error);

    std::unique_ptr<MappedFile> _map;
    std::string _owned;
    std::string_view _file;
    std::optional<RespakIndex> _index;
    std::string _name;
    std::unordered_map<std::string, std::weak_ptr<Asset>> _loaded;
};

}  // namespace citadel::bundle

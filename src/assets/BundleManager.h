// Bundle records and their manager.
//
// A BundleInfo is the record of one bundle path: the opened bundle, its main
// asset, a reference count, the waiters for the load, the loader of the load
// in progress, a hold of 10 frames after a failed load, and a countdown (in
// frames) to unloading once nobody references it. The manager keeps one
// record per bundle path and steps all of them once per frame; completion is
// delivered from that step, never from inside the request.
//
// Waiters may do anything, including clearing the manager: records and
// loaders are shared, the sweep runs over a snapshot and holds each record
// (and each record its loader) for the length of its step, and a record
// removed during the sweep is not stepped again.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/BundleLoader.h"
#include "core/runtime/FunctionList.h"
#include "platform/bundle/Asset.h"

namespace GameFramework {

class BundleInfo;
using BundleInfoPtr = std::shared_ptr<BundleInfo>;
using BundleInfoCallback = citadel::Callback<BundleInfoPtr>;
using AssetPtr = citadel::bundle::AssetPtr;

class BundleInfo : public std::enable_shared_from_this<BundleInfo> {
public:
    explicit BundleInfo(std::string path);
    ~BundleInfo();
    BundleInfo(const BundleInfo&) = delete;
    BundleInfo& operator=(const BundleInfo&) = delete;

    // Takes a reference, adds the waiter and starts loading unless loaded or
    // held after a failure.
    void LoadAsync(BundleInfoCallback onDone);
    // Synchronous load; takes a reference whatever the outcome. nullptr when
    // it fails or an asynchronous load is running (both logged).
    BundlePtr Load();
    BundlePtr GetBundle() const { return _bundle; }
    AssetPtr GetAsset() { return GetAssetByName({}); }
    // The named asset (lower-cased) of the open bundle; empty or the main
    // asset's name gives the main asset, cached. nullptr when absent.
    AssetPtr GetAssetByName(std::string_view assetName);
    bool IsLoaded() const;
    bool IsLoading() const;
    bool IsActive() const { return IsLoaded() || loader != nullptr; }
    // Loaded, or (no load running) a local copy exists.
    bool IsGetReady();
    bool InLoadErrorTime() const { return errorTime > 0; }
    // True when nothing needs downloading.
    bool DownLaodBundle();
    void RetainBundle(std::int32_t num);
    void ReleaseBundle(std::int32_t num, bool unloadImmediate);
    // Unloads with every loaded object when nothing references the bundle.
    void UnloadBundle();
    // Closes the bundle file, keeping the objects loaded from it.
    void UnLoadBundleData();
    void AddDoneAction(BundleInfoCallback onDone);
    void RemoveDoneAction(const BundleInfoCallback& onDone);
    void AddProgressAction(ProgressCallback onProgress);
    void RemoveProgressAction(const ProgressCallback& onProgress);
    void Update();
    void Dispose();

    // The main asset name: the file name, without extension, of the open
    // bundle's name, else of `path`.
    std::string MainAssetName() const;
    std::size_t WaiterCount() const { return _onDoneList.GetCount(); }
    bool IsDisposed() const { return _disposed; }

    std::string path;
    std::shared_ptr<BundleLoader> loader;
    std::int32_t reference = 0;
    float errorTime = 0;
    std::int32_t timeToUnload = -1;
    bool isDoneCalling = false;

private:
    void StartLoad();
    void _LoadBundleDone(BundlePtr bundle);
    void _LoadBundleProgress(float progress);
    void _OnDoneCallback(bool success);
    void NewStep();
    void OldStep();
    void CountDown();
    void DropProgressList();

    BundlePtr _bundle;
    AssetPtr _mainAsset;
    FunctionList<BundleInfoPtr> _onDoneList;
    std::unique_ptr<FunctionList<BundleInfoPtr>> _tempDoneList;
    std::unique_ptr<FunctionList<float>> _onProgressList;
    bool _disposed = false;
};

class BundleManager {
public:
    static std::map<std::string, BundleInfoPtr> _bundleCache;
    static std::map<std::string, BundleInfoPtr> _tempBundle;
    static bool _isUpdate;
    static std::uint32_t BundleVersion;
    static bool Test_New_BundleInfo_Update;
    // 0: downloads go to the remote-bundle store; 1: the engine's versioned cache.
    static std::int32_t ReqBundleType;
    static std::int32_t CacheTime;
    static std::string DownLoadingBundle;
    static std::int32_t Time_Out;

    // Registers the sweep with the per-frame hub (once) and takes the
    // configuration's application version. Without a hub nothing is stepped
    // (logged): tests step the sweep themselves.
    static void Init();
    // The record of the lower-cased path; nullptr without one unless created.
    static BundleInfoPtr GetBundleInfo(std::string_view path, bool create);
    static void LoadBundleAsync(std::string_view path, BundleInfoCallback onDone);
    static BundleInfoPtr LoadBundle(std::string_view path);
    static bool DownLoadBundle(std::string_view path);
    static void RetainBundle(std::string_view path, std::int32_t num);
    static void ReleaseBundle(std::string_view path, std::int32_t num, bool unloadImmediate = false);
    static void UnloadBundle(std::string_view path, const BundleInfoCallback& onDone, bool unloadImmediate = false);
    static void UnLoadBundleData(std::string_view path);
    static bool IsGetReady(std::string_view path);
    static bool IsLoading(std::string_view path);
    static void AddLoadProgressEvent(std::string_view path, ProgressCallback onProgress);
    static void RemoveLoadProgressEvent(std::string_view path, const ProgressCallback& onProgress);
    static void UnloadUnusedBundle();
    // Disposes every record whose path (any letter case) is not in `withOut`.
    static void Clear(const std::vector<std::string>& withOut);
    static void SetBundleLoadMax(std::int32_t maxCount);
    static void Update(float dt);

    // The frame time of the sweep in progress (the loaders' time-outs).
    static float FrameTime() { return _frameTime; }

    // Disposes every record and restores the start values (tests).
    static void ResetForTests();

private:
    static float _frameTime;
};

}  // namespace GameFramework

// The one way scripts and the framework obtain content. An asset is asked
// for by the content path of its bundle ("Shader/Shader"); the manager loads
// the bundle through the bundle manager, hands out its main asset or a named
// one, and keeps one bundle reference per handed-out request until the
// caller gives it back with ReleaseAsset. Per top-level content directory it
// decides whether the bundle file is closed once its asset has been taken.
//
// AssetManagerEditor is the local-asset variant (configuration
// useLocalAssets): no bundle is loaded; requests are recorded and answered
// with nothing.
//
// Answers to asynchronous requests come from the bundle manager's per-frame
// sweep, never from inside the request. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/BundleManager.h"
#include "core/runtime/FunctionList.h"
#include "platform/bundle/Asset.h"
#include "platform/engine/Operation.h"
#include "platform/engine/Resources.h"

namespace GameFramework {

using AssetCallback = citadel::Callback<AssetPtr>;

class AssetManager {
public:
    static bool useLocalAsset;
    // The one instance; nullptr before CreateInstance.
    static AssetManager* Instance();

    // Creates the instance once (the local-asset variant when asked).
    static void CreateInstance(bool useLocalAssets);

    AssetManager();
    virtual ~AssetManager();
    AssetManager(const AssetManager&) = delete;
    AssetManager& operator=(const AssetManager&) = delete;

    virtual void _Init();
    // Answers `onDone` with the bundle's main asset (nullptr on failure) in
    // a later frame; one bundle reference per request.
    virtual void GetAssetAsync(std::string_view path, AssetCallback onDone);
    // Withdraws a waiting request (`onDone` given), else gives back one
    // reference.
    virtual void ReleaseAsset(std::string_view path, const AssetCallback& onDone = nullptr);
    virtual void RetainAsset(std::string_view path, std::int32_t num);
    // Synchronous; takes one reference even when loading fails (give it
    // back with ReleaseAsset). nullptr when not loaded or absent.
    virtual AssetPtr GetAsset(std::string_view path, std::string_view assetName = {});
    virtual bool IsAssetLoaded(std::string_view path);
    // A built-in resource by lower-cased path; nullptr when missing.
    virtual std::shared_ptr<citadel::engine::TextAsset> GetAssetInResources(std::string_view path);
    virtual void SetUnloadBundleCfg(std::string_view path, bool isUnloadBundle);
    virtual bool IsUnloadBundle(std::string_view path);
    virtual void AddLoadProgressEvent(std::string_view path, ProgressCallback onProgress);
    virtual void RemoveLoadProgressEvent(std::string_view path, const ProgressCallback& onProgress);
    // Forgets every waiting request (never answered), then clears the bundle
    // manager except `withOut`.
    virtual void Clear(const std::vector<std::string>& withOut);
    // The named asset of "Shader/Shader" when it is a shader, else nullptr.
    virtual AssetPtr GetShader(std::string_view shaderName);
    virtual bool IsGetReady(std::string_view path);
    virtual void OnDestroy();

    // Scenes are loaded by name; their bundle must be loaded first. False,
    // or an operation done with its error, when no such scene exists.
    static bool LoadScene(std::string_view name);
    // The load runs over frames (engine SceneManager::LoadSceneAsync).
    static citadel::engine::OperationPtr LoadSceneAsync(std::string_view name);

    bool DefaultUnloadBundle = false;

    std::size_t WaitingCount(std::string_view path) const;

    // Drops the instance (tests, process end).
    static void DestroyInstance();

    // What OnDestroy runs first: releasing every cached avatar clip (the
    // avatar service registers it; until then nothing is cached).
    static void SetAvatarClear(std::function<void()> clear);

protected:
    void _OnBundleLoaded(BundleInfoPtr bundleInfo);
    bool _ShouldBundleUnload(std::string_view path);

    std::map<std::string, FunctionList<AssetPtr>> _asyncCallbackDic;
    std::map<std::string, bool> _unloadBundleCfg;
    BundleInfoCallback _onLoaded;
};

class AssetManagerEditor : public AssetManager {
public:
    AssetManagerEditor() = default;
    ~AssetManagerEditor() override;

    // Application data folder + "/Res/{0}".
    static std::string _ResPath();
    // Every path requested so far, in request order.
    static std::vector<std::string> UseAssetPath_dic;

    void _Init() override;
    void GetAssetAsync(std::string_view path, AssetCallback onDone) override;
    void ReleaseAsset(std::string_view path, const AssetCallback& onDone = nullptr) override;
    void RetainAsset(std::string_view path, std::int32_t num) override;
    AssetPtr GetAsset(std::string_view path, std::string_view assetName = {}) override;
    bool IsAssetLoaded(std::string_view path) override;
    void SetUnloadBundleCfg(std::string_view path, bool isUnloadBundle) override;
    void Clear(const std::vector<std::string>& withOut) override;
    bool IsGetReady(std::string_view path) override;
    void OnDestroy() override;

    // The source file of `path` with the data folder shown as "Assets", or "".
    static std::string GetEditorResPath(std::string_view path);

    // Adds a requested path ("\\" read as "/") once.
    static void Record(std::string path);

private:
    // The source file of `path`, "" when there is none.
    static std::string SourceFile(std::string_view path);
    // Requests answered with nothing after 0.1 s of frame time, stepped by
    // an engine frame hook; Clear drops them unanswered.
    struct Pending {
        std::string path;
        AssetCallback onDone;
        float secondsLeft = 0;
    };
    void _StepPending(float dt);
    std::vector<Pending> _pending;
    std::uint64_t _stepHook = 0;
};

}  // namespace GameFramework

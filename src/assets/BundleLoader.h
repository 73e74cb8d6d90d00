// Bundle loaders: each fetches one bundle for one bundle record and reports
// through a single completion callback, from its per-frame Update, never
// from inside the call that started it.
//
//   BundleLoader            nothing local, nothing remote
//   └ BundleLoaderRemote    downloads from the content server
//     └ BundleLoaderCache   the cached or packaged copy, else downloads
//       ├ BundleLoaderNative  the unpacked update copy first
//       └ BundleLoaderDecrypt an AES-encrypted packaged copy first
//
// Downloads in store mode stream into a temporary file beside the store
// file; only a whole 2xx answer (of the catalogue's size when it gives one)
// that opens as a bundle index replaces the store file and records the
// version. In engine-cache mode the verified download moves into the
// versioned cache. Any failure removes the temporary file. A download
// streams under the catalogue's size (the largest bundle when it gives
// none) and keeps the disk's free-space reserve; one that announces or
// brings more fails like an error answer.
//
// The number of downloads in flight is limited process-wide (Loading_Max);
// a loader over the limit waits for a slot. A download with no new bytes
// for Time_Out seconds of frame time (Time_Out / 2 before the first byte)
// is retried, five times at most, then once at the backup address.
//
// With signed content (SignedContent) a download is stored only when its
// SHA-256 is the signed one, and a downloaded copy on disk is opened only
// while it still matches; a mismatch fails like a damaged transfer: retried,
// then fetched from the backup address.
//
// Bundle paths that are not safe relative paths are refused: such a loader
// has no local copy, downloads nothing and completes with nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/bundle/AssetBundle.h"
#include "platform/bundle/BundleCache.h"
#include "platform/engine/Callback.h"
#include "platform/http/HttpRequest.h"

namespace GameFramework {

using BundlePtr = citadel::bundle::AssetBundlePtr;
using BundleDoneCallback = citadel::Callback<BundlePtr>;
using ProgressCallback = citadel::Callback<float>;

class BundleLoader : public std::enable_shared_from_this<BundleLoader> {
public:
    static std::int32_t Loading_Count;
    static std::int32_t Loading_Max;

    // What the loaders take from the configuration: the content server's
    // address and backup address, and the examine switch. The configuration
    // hands them over when it is created (the configuration sits above the
    // assets in the link graph, so it pushes rather than being read).
    struct ConfigValues {
        std::string remoteBundleUrl;
        std::string remoteBundleUrl_backup;
        bool isExamine = false;
    };
    static ConfigValues& Config();

    // The loader the bundle's policy calls for (Decrypt when
    // IOS_Assets_UseXXtea is set). Never nullptr.
    static std::shared_ptr<BundleLoader> CreateLoader(const std::string& resPath);
    // The language-rewritten content path, in lower case.
    static std::string ResPathToBundlePath(const std::string& resPath);
    // The language rewrite of content paths, installed by the language
    // manager when it starts; without one a path stays as it is.
    using PathRewrite = std::string (*)(const std::string&);
    static void SetLocalizePathRewrite(PathRewrite rewrite);

    explicit BundleLoader(std::string resPath);
    virtual ~BundleLoader();
    BundleLoader(const BundleLoader&) = delete;
    BundleLoader& operator=(const BundleLoader&) = delete;

    virtual bool IsLoading();
    virtual void LoadAsync(BundleDoneCallback onDone);
    virtual bool LoadCacheAsync(bool useBaseLoadAsync);
    // Synchronous open of the local copy; nullptr when there is none, it
    // does not open, or an asynchronous load is running (logged).
    virtual BundlePtr Load();
    virtual bool IsGetReady();
    virtual std::string GetLocalPath();
    virtual bool DownLoadBundle();
    virtual void Update();
    virtual void Dispose();

    bool TrySetCallback(BundleDoneCallback onDone);
    void SetProgress(ProgressCallback onProgress);

    const std::string& resPath() const { return _resPath; }
    const std::string& bundlePath() const { return _bundlePath; }

    std::string errorStr;

protected:
    // Opens a local file synchronously; nullptr when it fails, the reason
    // in errorStr (the record logs it).
    BundlePtr OpenFile(const std::string& path);

    std::string _resPath;
    std::string _bundlePath;
    bool _pathSafe = false;
    BundleDoneCallback _onDone;
    ProgressCallback _onProgress;
};

class BundleLoaderRemote : public BundleLoader {
public:
    explicit BundleLoaderRemote(std::string resPath);
    ~BundleLoaderRemote() override;

    bool IsLoading() override;
    void LoadAsync(BundleDoneCallback onDone) override;
    bool DownLoadBundle() override;
    void Update() override;
    void Dispose() override;

    virtual void CreateWebReq();
    virtual void _OnBundleDownSucess();

    void DoneCallback(BundlePtr bundle);
    // base + "b_" + version + "/" + bundle path + ".respak"
    std::string GetRemotePath(const std::string& path) const;
    bool ChangeToBackupUrl();

    citadel::bundle::Hash128 _cachedInfo;
    bool _waitForSend = false;
    std::uint32_t version = 0;
    std::string _curBaseUrl;
    std::uint64_t _lastDownByte = 0;
    float _sameByteTime = 0;
    std::int32_t _timeOutNum = 0;
    bool nullBundle = false;

protected:
    bool HasRequest() const { return _requestBuilt; }
    // Stops the request, gives its slot back and removes its partial file.
    void DisposeRequest();

private:
    void TrySend();
    bool TimedOut(float frameTime);
    // Verifies the finished download and moves it into place; the opened
    // bundle in engine-cache mode (nullptr in store mode or on failure).
    bool CommitDownload(std::string& failure);
    // The stored file of a finished store-mode download, opened as the
    // cache loader opens its local copy.
    void _OpenStoredDownload();

    bool _requestBuilt = false;
    bool _verifyFailed = false;  // the last download failed its signed digest
    bool _holdsSlot = false;
    std::uint32_t _attempt = 0;
    std::optional<citadel::http::HttpRequest> webReq;
    std::string _requestUrl;
    std::string _targetFile;
    std::string _tempFile;
    BundlePtr _downloaded;
};

class BundleLoaderCache : public BundleLoaderRemote {
public:
    using BundleLoaderRemote::BundleLoaderRemote;

    bool IsLoading() override;
    void LoadAsync(BundleDoneCallback onDone) override;
    bool LoadCacheAsync(bool useBaseLoadAsync) override;
    std::string GetLocalPath() override;
    void Update() override;
    void Dispose() override;

    citadel::bundle::BundleOpeningPtr localReq;
    bool _useBaseLoadAsync = false;

protected:
    std::string CacheOrPackagedPath();
};

class BundleLoaderNative : public BundleLoaderCache {
public:
    using BundleLoaderCache::BundleLoaderCache;
    std::string GetLocalPath() override;
};

class BundleLoaderDecrypt : public BundleLoaderCache {
public:
    using BundleLoaderCache::BundleLoaderCache;

    bool IsLoading() override;
    void LoadAsync(BundleDoneCallback onDone) override;
    BundlePtr Load() override;
    std::string GetLocalPath() override;
    void Update() override;

    bool _isWaitUpdate = false;

    // The encrypted packaged copy's file name.
    std::string EncryptedPath() const;

private:
    BundlePtr OpenEncrypted();
};

}  // namespace GameFramework

/*
 * Finds a usable copy of a bundle on disk or downloads one, then hands it to a callback.
 * CreateLoader picks a loader by load policy; LoadAsync stores the callback and starts a local
 * open or a request, and later Update calls move it on until DoneCallback runs. A download passes
 * through CreateWebReq, TrySend, CommitDownload and _OnBundleDownSucess, and a retry goes back to
 * CreateWebReq. Subclasses choose their copy by overriding GetLocalPath, on which Load, IsGetReady
 * and LoadCacheAsync build. Loaders share the Loading_Count slots and the BundleCfg records.
 */
#include "assets/BundleLoader.h"

#include <filesystem>
#include <system_error>

#include "assets/AssetConst.h"
#include "assets/BundleCatalogue.h"
#include "assets/BundleCfg.h"
#include "assets/BundleManager.h"
#include "assets/SignedContent.h"
#include "diagnostics/Logger.h"
#include "platform/bundle/Respak.h"
#include "platform/engine/StorageLimits.h"
#include "platform/http/HttpClient.h"
#include "util/file/FileTool.h"

namespace GameFramework {

namespace fs = std::filesystem;
using citadel::bundle::AssetBundle;
using citadel::bundle::BundleCache;

// Slots in use across all loaders. TrySend takes one; Update or DisposeRequest gives it back,
// guarded by _holdsSlot so that one request is never counted down twice.
std::int32_t BundleLoader::Loading_Count = 0;
std::int32_t BundleLoader::Loading_Max = 30;

namespace {

const char* const kDownloadSuffix = ".download";

std::string ConfigRemoteUrl() { return BundleLoader::Config().remoteBundleUrl; }
std::string ConfigBackupUrl() { return BundleLoader::Config().remoteBundleUrl_backup; }
bool ConfigIsExamine() { return BundleLoader::Config().isExamine; }

// The error_code overload keeps a file system error from throwing; such a path simply counts as
// absent.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// Best effort: a file that is already gone, as after a successful rename, or that cannot be
// removed is ignored.
void RemoveFile(const std::string& path) {
    std::error_code ec;
    if (!path.empty()) fs::remove(path, ec);
}

// A downloaded copy (the store, the engine cache, the unpacked update) is
// used only when it exists and, with signed content, matches its signed
// digest; one that does not is passed over (and downloaded again).
bool UsableDownloadedCopy(const std::string& bundlePath, const std::string& file) {
    if (!FileExists(file)) return false;
    std::string why;
    if (SignedContent::VerifyBundleFile(bundlePath, file, why)) return true;
    Logger::LogWarning("passing over " + file + ": " + why);
    return false;
}

// Header and index of a downloaded file, checked before it replaces anything.
bool LooksLikeBundle(const std::string& path) {
    // The mapping lives only inside this function, so it is released before CommitDownload moves
    // the file.
    auto map = citadel::bundle::MappedFile::Open(path);
    return map && citadel::bundle::ParseRespak(map->bytes()).has_value();
}

}  // namespace

// ---- BundleLoader ---------------------------------------------------------

BundleLoader::ConfigValues& BundleLoader::Config() {
    // A function-local static is built on first use, so the configuration can fill it in without
    // depending on the initialisation order of other statics.
    static ConfigValues values;
    return values;
}

std::shared_ptr<BundleLoader> BundleLoader::CreateLoader(const std::string& resPath) {
    // This switch overrides the bundle's policy; BundleLoaderDecrypt looks at Local_Priority
    // itself in GetLocalPath.
    if (AssetConst::IOS_Assets_UseXXtea) return std::make_shared<BundleLoaderDecrypt>(resPath);
    switch (BundleCfg::GetBundleLoadType(ResPathToBundlePath(resPath))) {
        case Cache_Priority:
            return std::make_shared<BundleLoaderCache>(resPath);
        case Remote_Only:
            return std::make_shared<BundleLoaderRemote>(resPath);
        // Covers Local_Priority and any value outside the enum.
        default:
            return std::make_shared<BundleLoaderNative>(resPath);
    }
}

namespace {
BundleLoader::PathRewrite g_localizePath = nullptr;
}

void BundleLoader::SetLocalizePathRewrite(PathRewrite rewrite) { g_localizePath = rewrite; }

std::string BundleLoader::ResPathToBundlePath(const std::string& resPath) {
    // Lower-casing comes last so that the output of the rewrite is normalised too; the result is
    // the key used for BundleCfg lookups.
    return ToLowerPath(g_localizePath ? g_localizePath(resPath) : resPath);
}

// Each initialiser reads the member before it, so _resPath, _bundlePath and _pathSafe must stay
// declared in this order.
BundleLoader::BundleLoader(std::string resPath)
    : _resPath(std::move(resPath)), _bundlePath(ResPathToBundlePath(_resPath)), _pathSafe(IsSafeBundlePath(_bundlePath)) {}

BundleLoader::~BundleLoader() = default;

bool BundleLoader::IsLoading() { return false; }

void BundleLoader::LoadAsync(BundleDoneCallback onDone) { TrySetCallback(std::move(onDone)); }

bool BundleLoader::LoadCacheAsync(bool) { return false; }

BundlePtr BundleLoader::Load() {
    if (IsLoading()) {
        Logger::LogError("error: assetbundle request is exist, can't Load at the same time: " + _bundlePath);
        return nullptr;
    }
    // GetLocalPath is virtual, so this one body serves the subclasses, each with its own search
    // order. An empty path means there is no local copy.
    const auto path = GetLocalPath();
    return path.empty() ? nullptr : OpenFile(path);
}

// Runs the full local search, which for the cache loaders includes checking a downloaded copy
// against its signed digest when signed content is on; not a cheap flag to poll.
bool BundleLoader::IsGetReady() { return !GetLocalPath().empty(); }

std::string BundleLoader::GetLocalPath() { return {}; }

bool BundleLoader::DownLoadBundle() { return IsGetReady(); }

void BundleLoader::Update() {}

void BundleLoader::Dispose() {
    _onDone = nullptr;
    _onProgress = nullptr;
}

bool BundleLoader::TrySetCallback(BundleDoneCallback onDone) {
    // Only a load that already has a callback refuses another. One started by DownLoadBundle has
    // none, so a callback can still be attached to it.
    if (IsLoading() && _onDone) {
        Logger::LogError("error: assetbundle request is exist, can't LoadAnync again");
        return false;
    }
    _onDone = std::move(onDone);
    return true;
}

void BundleLoader::SetProgress(ProgressCallback onProgress) { _onProgress = std::move(onProgress); }

BundlePtr BundleLoader::OpenFile(const std::string& path) {
    std::string error;
    auto bundle = AssetBundle::LoadFromFile(path, &error);
    if (!bundle) errorStr = "open bundle " + path + " failed: " + error;
    return bundle;
}

// ---- BundleLoaderRemote ---------------------------------------------------

BundleLoaderRemote::BundleLoaderRemote(std::string resPath)
    : BundleLoader(std::move(resPath)),
      version(BundleCfg::GetBundleVersion(_bundlePath)),
      _curBaseUrl(ConfigRemoteUrl()) {
    // Set in the body because _cachedInfo is declared before version: in the initialiser list it
    // would be computed before version had its value.
    _cachedInfo = BundleCfg::ToHash(version);
}

// Gives the slot back even when the owner never called Dispose; a lost slot would lower the
// process-wide limit for good.
BundleLoaderRemote::~BundleLoaderRemote() { DisposeRequest(); }

bool BundleLoaderRemote::IsLoading() { return HasRequest(); }

void BundleLoaderRemote::LoadAsync(BundleDoneCallback onDone) {
    if (!TrySetCallback(std::move(onDone))) return;
    if (!_pathSafe) {
        // The failure is only flagged here and reported by the next Update, so the callback never
        // runs inside LoadAsync.
        nullBundle = true;
        errorStr = "refused bundle path: " + _bundlePath;
        return;
    }
    if (BundleCfg::HasBundle(_bundlePath)) {
        _timeOutNum = 0;
        // Does nothing if a request is already built; the callback just stored then receives the
        // result of that running download.
        CreateWebReq();
    } else {
        nullBundle = true;
        errorStr = "don't has bundle: " + _bundlePath;
    }
}

// False means a download is running or was just started. True means there is nothing to start,
// which includes refused paths and bundles the catalogue lacks, so it does not prove that a copy
// exists.
bool BundleLoaderRemote::DownLoadBundle() {
    if (HasRequest()) return false;
    if (!_pathSafe || IsGetReady() || !BundleCfg::HasBundle(_bundlePath)) return true;
    CreateWebReq();
    return false;
}

std::string BundleLoaderRemote::GetRemotePath(const std::string& path) const {
    // No separator is added after the base, so the configured address must end in one. With
    // version 7 and path "ui/main" the result is the base followed by "b_7/ui/main.respak".
    return _curBaseUrl + "b_" + std::to_string(version) + "/" + path + std::string(AssetConst::BUNDLE_EXTENSION);
}

bool BundleLoaderRemote::ChangeToBackupUrl() {
    const auto main = ConfigRemoteUrl();
    const auto backup = ConfigBackupUrl();
    // Switches only away from the main address, so a loader already on the backup gets false and
    // gives up instead of alternating between the two.
    if (_curBaseUrl != main || backup.empty() || backup == main) return false;
    _curBaseUrl = backup;
    Logger::LogWarning(_bundlePath + ": trying the backup address " + backup);
    return true;
}

void BundleLoaderRemote::CreateWebReq() {
    // One request per loader: a retry must call DisposeRequest first, or this returns without
    // sending.
    if (HasRequest() || !_pathSafe) return;
    _requestUrl = GetRemotePath(_bundlePath);
    if (BundleManager::ReqBundleType == 1) {
        const auto file = BundleCache::FilePath(_bundlePath, _cachedInfo, BundleCfg::BundleCacheName);
        _targetFile = file.value_or(std::string());
    } else {
        _targetFile = AssetConst::GetBundleCachePath(_bundlePath);
    }
    // Never reset, so temporary names do not repeat within a loader: the third attempt for store
    // file "x" writes "x.download3".
    ++_attempt;
    _tempFile = _targetFile.empty() ? std::string() : _targetFile + kDownloadSuffix + std::to_string(_attempt);
    // Set before TrySend because a request waiting for a slot also counts as loading, although
    // webReq is still empty.
    _requestBuilt = true;
    TrySend();
}

void BundleLoaderRemote::TrySend() {
    // With Loading_Max at 30 and 30 transfers running, the next loader waits here, and its Update
    // tries again on each call.
    if (Loading_Count >= Loading_Max) {
        _waitForSend = true;
        return;
    }
    _waitForSend = false;
    // The stall clock starts afresh with each send; time spent waiting for a slot is not counted.
    _sameByteTime = 0;
    _lastDownByte = 0;
    ++Loading_Count;
    _holdsSlot = true;
    citadel::http::RequestOptions options;
    options.url = _requestUrl;
    options.sink = citadel::http::BodySink::File;
    options.filePath = _tempFile;
    options.fileMode = citadel::http::FileMode::Truncate;
    // No bundle is larger than the catalogue says, or than the largest
    // bundle when it says nothing.
    const std::int64_t size = BundleCfg::GetBundleSize(_bundlePath);
    options.maxBytes = size > 0 ? size : citadel::engine::StorageLimits::BundleMaxBytes();
    options.keepFreeBytes = citadel::engine::StorageLimits::FreeSpaceReserve();
    webReq = citadel::http::HttpClient::Shared().Start(options);
}

void BundleLoaderRemote::DisposeRequest() {
    // An aborted transfer may write on for a moment into its (by then
    // unlinked) file; the next attempt uses a file name of its own.
    if (webReq) {
        webReq->Abort();
        webReq.reset();
    }
    if (_holdsSlot) {
        --Loading_Count;
        _holdsSlot = false;
    }
    // After a successful commit the file has already moved away, so this only removes partial or
    // rejected downloads.
    RemoveFile(_tempFile);
    _requestBuilt = false;
    _waitForSend = false;
}

bool BundleLoaderRemote::TimedOut(float frameTime) {
    // A negative byte count is treated as zero before the unsigned conversion, which would
    // otherwise turn it into a huge number.
    const auto received = static_cast<std::uint64_t>(std::max<std::int64_t>(webReq->DownloadedBytes(), 0));
    if (received != _lastDownByte) {
        _lastDownByte = received;
        _sameByteTime = 0;
        return false;
    }
    // Counts frame time since the last new byte, not total duration, so a slow but steady download
    // never times out. With Time_Out at 20, the limit is 10 before the first byte and 20 after it.
    _sameByteTime += frameTime;
    const float limit = received > 0 ? static_cast<float>(BundleManager::Time_Out)
                                     : static_cast<float>(BundleManager::Time_Out / 2);
    return _sameByteTime > limit;
}

void BundleLoaderRemote::Update() {
    if (nullBundle) {
        // Cleared before the callback runs, so the failure is reported once and a load started
        // from the callback is not affected.
        nullBundle = false;
        DoneCallback(nullptr);
        return;
    }
    if (!HasRequest()) return;
    // Must come before any use of webReq, which is empty while the loader waits for a slot.
    if (_waitForSend) {
        TrySend();
        return;
    }
    bool succeeded = false;
    bool timedOut = false;
    _verifyFailed = false;
    std::string failure;
    if (webReq->IsDone()) {
        // CommitDownload runs only after a successful transfer; when it fails, its own reason is
        // kept in place of the transfer's error.
        succeeded = webReq->Succeeded() && CommitDownload(failure);
        if (!succeeded && failure.empty()) failure = webReq->Error();
    } else {
        _onProgress(static_cast<float>(webReq->Progress()));
        if (!TimedOut(BundleManager::FrameTime())) return;
        timedOut = true;
    }
    // The transfer is over or abandoned, so its slot is freed before any callback can start
    // further loads.
    if (_holdsSlot) {
        --Loading_Count;
        _holdsSlot = false;
    }
    if (succeeded) {
        _OnBundleDownSucess();
        return;
    }
    // Clears the request state and the partial file; without this, CreateWebReq below would refuse
    // to start the next attempt.
    DisposeRequest();
    if (!failure.empty()) Logger::LogError(_bundlePath + " download from " + _requestUrl + " failed: " + failure);
    // A copy that fails its signed digest is fetched again like a stalled
    // one (a damaged transfer), then from the backup address.
    if ((!timedOut && !_verifyFailed) || _timeOutNum >= 5) {
        // Stalls and digest failures reach this point once _timeOutNum is 5, after six sends;
        // other errors, such as a wrong size, come here at once. If the switch succeeds, control
        // falls through to one more send.
        if (!ChangeToBackupUrl()) {
            errorStr = (timedOut ? " timeout:" : "net error download: ") + GetRemotePath(_bundlePath);
            DoneCallback(nullptr);
            return;
        }
    }
    // Also counts the switch to the backup. After five retries it becomes 6, so a stall there ends
    // the load; after an immediate switch at 0 it becomes 1, leaving the backup four retries of
    // its own for stalls.
    ++_timeOutNum;
    CreateWebReq();
}

bool BundleLoaderRemote::CommitDownload(std::string& failure) {
    const auto expected = BundleCfg::GetBundleSize(_bundlePath);
    // A catalogue size of zero or less means unknown and skips the check. With 1000 expected, 998
    // received bytes fail here before the file is opened.
    if (expected > 0 && webReq->DownloadedBytes() != expected) {
        failure = "size " + std::to_string(webReq->DownloadedBytes()) + " instead of " + std::to_string(expected);
        return false;
    }
    if (!LooksLikeBundle(_tempFile)) {
        failure = "the download is not a bundle";
        return false;
    }
    if (!SignedContent::VerifyBundleFile(_bundlePath, _tempFile, failure)) {
        // Marks this failure as retryable at the same address; the other failures in this function
        // go straight to the backup.
        _verifyFailed = true;
        return false;
    }
    if (SignedContent::Enabled()) Logger::Log("content verified: " + _bundlePath + " matches its signed SHA-256");
    std::error_code ec;
    if (BundleManager::ReqBundleType == 1) {
        if (!BundleCache::Store(_bundlePath, _cachedInfo, _tempFile, BundleCfg::BundleCacheName)) {
            failure = "cannot store into the bundle cache";
            return false;
        }
        // A failed open still counts as a finished download, since the file is stored.
        // _OnBundleDownSucess then finds _downloaded empty and reports the error.
        _downloaded = OpenFile(_targetFile);
        return true;
    }
    // The temporary file sits beside its target, so the rename replaces the old copy in one step
    // and a failed download never touches it.
    fs::rename(_tempFile, _targetFile, ec);
    if (ec) {
        failure = "cannot replace " + _targetFile + ": " + ec.message();
        return false;
    }
    return true;
}

void BundleLoaderRemote::_OnBundleDownSucess() {
    // Must come before LoadCacheAsync below: GetBundleCachePath accepts the stored file only once
    // its version record is current.
    BundleCfg::SaveCacheBunldeVersion(_bundlePath, 0);
    // A download started by DownLoadBundle without a callback ends here; the copy is stored but
    // not handed to anyone.
    if (!_onDone) {
        DisposeRequest();
        return;
    }
    if (BundleManager::ReqBundleType == 1) {
        auto bundle = std::move(_downloaded);
        if (!bundle) errorStr = _requestUrl + "  error: assetBundle is download, but can't create assetBundle";
        // The request is cleared before the callback runs, so IsLoading is already false if the
        // callback starts another load.
        DisposeRequest();
        DoneCallback(std::move(bundle));
        return;
    }
    DisposeRequest();
    // Passing false makes a failed local open end the load instead of downloading again, which
    // could loop. BundleLoaderRemote has no cache step and returns false, so it opens the stored
    // file directly.
    if (LoadCacheAsync(false)) return;
    _OpenStoredDownload();
}

void BundleLoaderRemote::_OpenStoredDownload() {
    const auto stored = AssetConst::GetBundleCachePath(_bundlePath);
    auto bundle = UsableDownloadedCopy(_bundlePath, stored) ? OpenFile(stored) : nullptr;
    if (!bundle) errorStr = "error LoadCacheAsync: " + _bundlePath;
    DoneCallback(std::move(bundle));
}

void BundleLoaderRemote::DoneCallback(BundlePtr bundle) {
    if (bundle && !_onDone) Logger::LogError(_resPath + "  success  but callback  is null");
    // The callback is moved out and the members cleared before the call, so a new LoadAsync made
    // from inside it keeps the callback it sets.
    auto onDone = std::move(_onDone);
    _onDone = nullptr;
    _onProgress = nullptr;
    onDone(std::move(bundle));
}

void BundleLoaderRemote::Dispose() {
    // Callbacks are dropped first: a disposed load is cancelled without reporting completion.
    BundleLoader::Dispose();
    DisposeRequest();
    _downloaded.reset();
}

// ---- BundleLoaderCache ----------------------------------------------------

bool BundleLoaderCache::IsLoading() { return localReq != nullptr || HasRequest(); }

void BundleLoaderCache::LoadAsync(BundleDoneCallback onDone) {
    if (!TrySetCallback(onDone)) return;
    // True means a local open has started. Otherwise the base class downloads, and it sets the
    // same callback again, which is accepted because nothing is loading yet.
    if (LoadCacheAsync(true)) return;
    BundleLoaderRemote::LoadAsync(std::move(onDone));
}

bool BundleLoaderCache::LoadCacheAsync(bool useBaseLoadAsync) {
    // Remembered for Update, which needs it if the opening fails later.
    _useBaseLoadAsync = useBaseLoadAsync;
    const auto path = GetLocalPath();
    if (path.empty()) return false;
    localReq = AssetBundle::LoadFromFileAsync(path);
    return true;
}

std::string BundleLoaderCache::CacheOrPackagedPath() {
    if (!_pathSafe) return {};
    // A cached copy that is missing or fails its digest is not an error; the search moves on to
    // the packaged copy.
    if (const auto cached = BundleCfg::GetBundleCachePath(_bundlePath); cached && UsableDownloadedCopy(_bundlePath, *cached))
        return *cached;
    if (BundleCfg::IsStreamingBunldeValid(_bundlePath))
        return AssetConst::GetBundleStreamingPath(_bundlePath, AssetConst::BUNDLE_EXTENSION);
    return {};
}

std::string BundleLoaderCache::GetLocalPath() { return CacheOrPackagedPath(); }

void BundleLoaderCache::Update() {
    // A local opening takes precedence; the download logic of the base class runs only when there
    // is none.
    if (!localReq) {
        BundleLoaderRemote::Update();
        return;
    }
    if (!localReq->done()) {
        _onProgress(localReq->progress());
        return;
    }
    auto bundle = localReq->assetBundle();
    if (!bundle) Logger::LogWarning(_bundlePath + " local bundle failed: " + localReq->error());
    // Reset after the bundle and error text are read but before going on: while localReq is set,
    // IsLoading is true and the fallback LoadAsync would be refused.
    localReq.reset();
    if (bundle) {
        DoneCallback(std::move(bundle));
    } else if (_useBaseLoadAsync) {
        BundleLoaderRemote::LoadAsync(_onDone);
    } else {
        errorStr = "error:local assetBundle can't create";
        DoneCallback(nullptr);
    }
}

void BundleLoaderCache::Dispose() {
    BundleLoaderRemote::Dispose();
    localReq.reset();
}

// ---- BundleLoaderNative ---------------------------------------------------

std::string BundleLoaderNative::GetLocalPath() {
    if (!_pathSafe) return {};
    // Searches the unpacked update first, then the cached copy, then the packaged one.
    const auto local = AssetConst::GetBundleLocalPath(_bundlePath);
    return UsableDownloadedCopy(_bundlePath, local) ? local : CacheOrPackagedPath();
}

// ---- BundleLoaderDecrypt --------------------------------------------------

bool BundleLoaderDecrypt::IsLoading() { return BundleLoaderCache::IsLoading() || _isWaitUpdate; }

// A valid packaged copy only sets a flag; reading and decrypting happen in the next Update, so the
// callback runs outside this call. Without one, the ordinary cache-then-download path is used.
void BundleLoaderDecrypt::LoadAsync(BundleDoneCallback onDone) {
    if (!TrySetCallback(onDone)) return;
    if (!BundleCfg::IsStreamingBunldeValid(_bundlePath)) {
        BundleLoaderCache::LoadAsync(std::move(onDone));
        return;
    }
    _isWaitUpdate = true;
}

std::string BundleLoaderDecrypt::GetLocalPath() {
    if (!_pathSafe) return {};
    // Since CreateLoader skips the policy switch for this class, the update copy is considered
    // here only under Local_Priority.
    if (BundleCfg::GetBundleLoadType(_bundlePath) == Local_Priority) {
        const auto local = AssetConst::GetBundleLocalPath(_bundlePath);
        if (UsableDownloadedCopy(_bundlePath, local)) return local;
    }
    return CacheOrPackagedPath();
}

std::string BundleLoaderDecrypt::EncryptedPath() const {
    const std::string extension = AssetConst::IOS_Assets_ChangeName ? AssetConst::GetEncryptBundleExtension()
                                                                    : std::string(AssetConst::BUNDLE_EXTENSION);
    return AssetConst::GetBundleStreamingPath(_bundlePath, extension);
}

BundlePtr BundleLoaderDecrypt::OpenEncrypted() {
    if (!_pathSafe) return nullptr;
    const auto path = EncryptedPath();
    // The whole file is read and decrypted in memory; the plain bytes are moved into the bundle
    // and never written to disk here.
    const auto encrypted = Core::FileTool::ReadBytesFromFile(path);
    if (!encrypted) return nullptr;
    std::string plain;
    try {
        plain = AssetConst::AESDecrypt(std::string_view(reinterpret_cast<const char*>(encrypted->data()), encrypted->size()));
    } catch (const std::exception& e) {
        Logger::LogError("decrypt bundle " + path + " failed: " + e.what());
        return nullptr;
    }
    std::string error;
    auto bundle = AssetBundle::LoadFromMemory(std::move(plain), &error);
    if (!bundle) Logger::LogError("open encrypted bundle " + path + " failed: " + error);
    return bundle;
}

void BundleLoaderDecrypt::Update() {
    if (!_isWaitUpdate) {
        BundleLoaderCache::Update();
        return;
    }
    // Cleared before anything else: the flag makes IsLoading true, and LoadAsync below would then
    // refuse the callback that is already stored.
    _isWaitUpdate = false;
    if (auto bundle = OpenEncrypted()) {
        DoneCallback(std::move(bundle));
        return;
    }
    if (!ConfigIsExamine()) BundleLoaderCache::LoadAsync(_onDone);
}

BundlePtr BundleLoaderDecrypt::Load() {
    if (IsLoading()) {
        Logger::LogError("error: assetbundle request is exist, can't Load at the same time: " + _bundlePath);
        return nullptr;
    }
    // With a valid packaged copy the result is that of OpenEncrypted alone; the cached and update
    // copies are searched only when there is none.
    if (BundleCfg::IsStreamingBunldeValid(_bundlePath)) return OpenEncrypted();
    return BundleLoader::Load();
}

}  // namespace GameFramework

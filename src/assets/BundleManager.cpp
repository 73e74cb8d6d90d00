/*
 * Loads asset bundles, keeps them open by reference count and hands results to waiters from a
 * per-frame sweep. A load request finds or makes the record for its lower-cased path, takes a
 * reference and starts a loader. The sweep then steps that loader, whose callback stores the
 * bundle or begins an error hold, and the same or a later step calls the waiters. The step ends
 * with a countdown that unloads a bundle nobody has claimed again. Waiters are called from the
 * sweep alone, so Init must have found a frame hub, or Update must be called by hand.
 */
#include "assets/BundleManager.h"

#include <algorithm>
#include <set>

#include "assets/BundleCatalogue.h"
#include "core/runtime/GameConfig.h"
#include "core/runtime/GameLoop.h"
#include "diagnostics/Logger.h"
#include "platform/engine/Resources.h"

namespace GameFramework {

namespace {

// Counted in record steps, not seconds. While the hold lasts LoadAsync starts no loader, so a
// failing bundle is not requested again every frame.
constexpr float kFailureHoldFrames = 10;

// The directory goes first, so a dot in a folder name cannot be taken for the extension:
// "ui.v1/shop" gives "shop". Only the last extension is cut: "ui/shop.v2.ab" gives "shop.v2".
std::string FileStem(std::string_view name) {
    const auto slash = name.rfind('/');
    if (slash != std::string_view::npos) name = name.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}

}  // namespace

// ---- BundleInfo -----------------------------------------------------------------

BundleInfo::BundleInfo(std::string path_) : path(std::move(path_)) {}

// After Dispose the loader is already empty, so this acts only on a record dropped without it.
BundleInfo::~BundleInfo() {
    if (loader) loader->Dispose();
}

// Clearing the countdown keeps a bundle that was waiting to be unloaded. If the bundle is already
// open, the waiter is still not called here but in the next step. During an error hold the waiter
// just queues, and is told of the failure when the hold ends.
void BundleInfo::LoadAsync(BundleInfoCallback onDone) {
    ++reference;
    timeToUnload = -1;
    AddDoneAction(std::move(onDone));
    if (!IsLoaded() && !InLoadErrorTime()) StartLoad();
}

// Does not call waiters itself; those already queued are served by the next step, which finds the
// record loaded. The reference is taken before the outcome is known, so the caller owes a release
// even for nullptr.
BundlePtr BundleInfo::Load() {
    ++reference;
    timeToUnload = -1;
    if (IsLoaded()) return _bundle;
    if (loader && loader->IsLoading()) {
        Logger::LogError(path + " LoadAsync is already loading. can't load Immediate, ");
        return nullptr;
    }
    if (!loader) loader = BundleLoader::CreateLoader(path);
    _bundle = loader->Load();
    if (!_bundle) Logger::LogError("Load {0} error:{1}", path, loader->errorStr);
    loader.reset();
    return _bundle;
}

std::string BundleInfo::MainAssetName() const {
    if (_bundle && _bundle->IsAlive() && !_bundle->name().empty()) return FileStem(_bundle->name());
    return FileStem(path);
}

// The comparison with the main name is case-sensitive and comes before lower-casing. With main
// name "shop", asking for "Shop" loads "shop" from the bundle but bypasses the cache. A main asset
// that was not found is looked up again on the next call.
AssetPtr BundleInfo::GetAssetByName(std::string_view assetName) {
    const auto mainName = MainAssetName();
    const bool isMain = assetName.empty() || assetName == mainName;
    if (isMain && citadel::bundle::Alive(_mainAsset)) return _mainAsset;
    const auto name = ToLowerPath(isMain ? std::string_view(mainName) : assetName);
    AssetPtr asset = _bundle ? _bundle->LoadAsset(name) : nullptr;
    if (isMain) _mainAsset = asset;
    return asset;
}

// A live main asset counts as loaded even after UnLoadBundleData has closed the file, so true does
// not promise an open bundle.
bool BundleInfo::IsLoaded() const { return (_bundle && _bundle->IsAlive()) || citadel::bundle::Alive(_mainAsset); }

bool BundleInfo::IsLoading() const { return loader && loader->IsLoading(); }

// The loader made to answer the question stays in the record. A later load reuses it, and
// meanwhile UnloadUnusedBundle leaves the record in place.
bool BundleInfo::IsGetReady() {
    if (IsLoaded()) return true;
    if (IsLoading()) return false;
    if (!loader) loader = BundleLoader::CreateLoader(path);
    return loader->IsGetReady();
}

bool BundleInfo::DownLaodBundle() {
    if (!loader) loader = BundleLoader::CreateLoader(path);
    return loader->DownLoadBundle();
}

// The sum is taken in 64 bits and clamped, so the count can neither wrap past INT32_MAX nor go
// below zero.
void BundleInfo::RetainBundle(std::int32_t num) {
    reference = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{reference} + num, 0, INT32_MAX));
    timeToUnload = -1;
}

// Releasing more than is held counts as releasing the rest: with reference 1 and num 3, left is
// -2, the count becomes 0 and the countdown starts. A countdown already running is not extended,
// so a further release at 40 frames left keeps the 40.
void BundleInfo::ReleaseBundle(std::int32_t num, bool unloadImmediate) {
    const std::int64_t left = std::int64_t{reference} - num;
    reference = static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, INT32_MAX));
    if (left > 0) return;
    if (unloadImmediate) {
        UnloadBundle();
    } else if (timeToUnload <= 0) {
        timeToUnload = BundleManager::CacheTime;
    }
}

// The count is checked again here because this is also called directly. The record itself stays
// with the manager and can load again.
void BundleInfo::UnloadBundle() {
    if (reference > 0) return;
    if (_mainAsset) _mainAsset->Destroy();
    _mainAsset.reset();
    if (_bundle) _bundle->Unload(true);
    _bundle.reset();
}

void BundleInfo::UnLoadBundleData() {
    if (_bundle) _bundle->Unload(false);
}

// While OldStep is calling waiters, new ones go to a side list that becomes the main list
// afterwards, so a waiter that asks again is served in a later step, not in the same pass.
void BundleInfo::AddDoneAction(BundleInfoCallback onDone) {
    if (isDoneCalling) {
        if (!_tempDoneList) _tempDoneList = std::make_unique<FunctionList<BundleInfoPtr>>();
        _tempDoneList->Add(std::move(onDone));
        return;
    }
    _onDoneList.Add(std::move(onDone));
}

void BundleInfo::RemoveDoneAction(const BundleInfoCallback& onDone) {
    if (_onDoneList.Remove(onDone)) return;
    if (_tempDoneList) _tempDoneList->Remove(onDone);
}

void BundleInfo::AddProgressAction(ProgressCallback onProgress) {
    if (!_onProgressList) {
        _onProgressList = std::make_unique<FunctionList<float>>();
        if (loader) {
            // A weak pointer, so that the loader, which the record owns, does not in turn keep the
            // record alive.
            std::weak_ptr<BundleInfo> weak = weak_from_this();
            loader->SetProgress([weak](float progress) {
                if (auto self = weak.lock()) self->_LoadBundleProgress(progress);
            });
        }
    }
    _onProgressList->Add(std::move(onProgress));
}

void BundleInfo::RemoveProgressAction(const ProgressCallback& onProgress) {
    if (_onProgressList) _onProgressList->Remove(onProgress);
}

void BundleInfo::_LoadBundleProgress(float progress) {
    if (_onProgressList) _onProgressList->Call(progress);
}

void BundleInfo::StartLoad() {
    if (loader && loader->IsLoading()) return;
    if (!loader) loader = BundleLoader::CreateLoader(path);
    std::weak_ptr<BundleInfo> weak = weak_from_this();
    // The loader is held by this record; a record that is gone no longer
    // wants the result.
    loader->LoadAsync([weak](BundlePtr bundle) {
        if (auto self = weak.lock()) self->_LoadBundleDone(std::move(bundle));
    });
}

// Runs as the loader's callback and only records the outcome; the step that follows calls the
// waiters.
void BundleInfo::_LoadBundleDone(BundlePtr bundle) {
    _bundle = std::move(bundle);
    if (_bundle) {
        errorTime = 0;
        // Nobody holds a reference any more, for example after an immediate release during the
        // load. A countdown of 1 lets this step serve its waiters first, then CountDown unloads
        // the bundle unless one of them took a reference.
        if (reference <= 0 && timeToUnload <= 0) timeToUnload = 1;
    } else {
        errorTime = kFailureHoldFrames;
        Logger::LogError("LoadAsync {0} error:{1}", path, loader ? loader->errorStr : std::string());
    }
    // The member is emptied before Dispose, so the record no longer counts as loading and the next
    // StartLoad makes a new loader. The error text above has to be read before this.
    if (auto done = std::move(loader)) done->Dispose();
}

void BundleInfo::DropProgressList() {
    if (_onProgressList) _onProgressList->Clear();
    _onProgressList.reset();
}

// Progress listeners last for one load only and are dropped before the waiters run, so a listener
// that a waiter adds for its next load survives.
void BundleInfo::_OnDoneCallback(bool) {
    DropProgressList();
    _onDoneList.CallAndClear(shared_from_this());
}

void BundleInfo::Update() {
    if (_disposed) return;
    // Held for the whole step: a waiter may drop this record from the manager.
    const auto self = shared_from_this();
    if (BundleManager::Test_New_BundleInfo_Update) {
        NewStep();
    } else {
        OldStep();
    }
    CountDown();
}

// The loader is stepped before the hold is counted, so a failure reported in this step already
// uses up one frame: 10 becomes 9 at once, and the waiters hear of it nine steps later, when 1
// becomes 0. Waiters with neither a bundle, a hold nor a running load cause a new load.
void BundleInfo::NewStep() {
    // The local copy keeps the loader alive while its own callback empties the member.
    if (auto stepping = loader) stepping->Update();
    if (_disposed) return;
    const float e = errorTime;
    if (e > 0) errorTime = e - 1;
    if (_onDoneList.IsEmpty()) return;
    if (IsLoaded()) {
        _OnDoneCallback(true);
    } else if (e > 0) {
        if (errorTime <= 0) _OnDoneCallback(false);
    } else if (!loader || !loader->IsLoading()) {
        Logger::Log("!!!update load:" + path);
        StartLoad();
    }
}

// Counts the hold before stepping the loader, so a failure reported in this step keeps its full 10
// and the waiters are told ten steps later, one more than in NewStep.
void BundleInfo::OldStep() {
    const float e = errorTime;
    if (e > 0) errorTime = e - 1;
    if (auto stepping = loader) stepping->Update();
    if (_disposed || _onDoneList.IsEmpty()) return;
    const bool holdEnded = e > 0 && errorTime <= 0;
    if (IsLoaded() || holdEnded) {
        if (!IsLoaded()) Logger::LogError("error :  " + path);
        // Waiters are moved out first, so that whatever they add or clear does not touch the list
        // being run.
        FunctionList<BundleInfoPtr> calling = std::move(_onDoneList);
        _onDoneList = FunctionList<BundleInfoPtr>();
        isDoneCalling = true;
        calling.CallAndClear(shared_from_this());
        isDoneCalling = false;
        if (_tempDoneList) {
            _onDoneList = std::move(*_tempDoneList);
            _tempDoneList.reset();
        }
        DropProgressList();
    } else if (errorTime <= 0) {
        Logger::Log(path + " RestartLoad   ");
        StartLoad();
    }
}

// A value of 100 falls by one per step, and the hundredth call sees 1 and unloads. Zero and -1
// both mean no countdown.
void BundleInfo::CountDown() {
    if (_disposed || timeToUnload <= 0) return;
    const auto was = timeToUnload--;
    if (was == 1) UnloadBundle();
}

// Unlike UnloadBundle this ignores the reference count, and waiters still queued are dropped
// without a call. The flag is set first, so a step in progress stops at its next check.
void BundleInfo::Dispose() {
    _disposed = true;
    if (auto old = std::move(loader)) old->Dispose();
    if (_mainAsset) _mainAsset->Destroy();
    _mainAsset.reset();
    if (_bundle) _bundle->Unload(true);
    _bundle.reset();
    _onDoneList.Clear();
    _tempDoneList.reset();
    DropProgressList();
}

// ---- BundleManager -------------------------------------------------------------

std::map<std::string, BundleInfoPtr> BundleManager::_bundleCache;
// Records created during a sweep, moved into the main map when it ends.
std::map<std::string, BundleInfoPtr> BundleManager::_tempBundle;
bool BundleManager::_isUpdate = false;
std::uint32_t BundleManager::BundleVersion = 0;
bool BundleManager::Test_New_BundleInfo_Update = true;
std::int32_t BundleManager::ReqBundleType = 0;
// Frames an unreferenced bundle stays open. Zero or less starts no countdown at all.
std::int32_t BundleManager::CacheTime = 100;
std::string BundleManager::DownLoadingBundle;
std::int32_t BundleManager::Time_Out = 10;
float BundleManager::_frameTime = 0;

namespace {
// The hub the sweep is registered with; a new hub (an engine reset) gets it again.
citadel::engine::Handle<GameLoop>& SweepHub() {
    static citadel::engine::Handle<GameLoop> hub;
    return hub;
}
}  // namespace

void BundleManager::Init() {
    if (const auto* config = GameConfig::instance()) BundleVersion = config->appVer();
    auto* hub = GameLoop::Instance();
    if (!hub) {
        Logger::LogWarning("BundleManager.Init: no GameLoop, the bundles are not stepped");
        return;
    }
    // A repeated Init on the same hub must not add the sweep a second time.
    if (SweepHub().Get() == hub) return;
    hub->AddUpdate(&BundleManager::Update);
    SweepHub() = hub;
}

// Both maps are searched before creating, so a path asked for twice within one sweep gets the same
// record.
BundleInfoPtr BundleManager::GetBundleInfo(std::string_view path, bool create) {
    auto key = ToLowerPath(path);
    if (const auto it = _bundleCache.find(key); it != _bundleCache.end()) return it->second;
    if (const auto it = _tempBundle.find(key); it != _tempBundle.end()) return it->second;
    if (!create) return nullptr;
    auto record = std::make_shared<BundleInfo>(key);
    (_isUpdate ? _tempBundle : _bundleCache).emplace(std::move(key), record);
    return record;
}

void BundleManager::LoadBundleAsync(std::string_view path, BundleInfoCallback onDone) {
    GetBundleInfo(path, true)->LoadAsync(std::move(onDone));
}

BundleInfoPtr BundleManager::LoadBundle(std::string_view path) {
    auto record = GetBundleInfo(path, true);
    record->Load();
    return record;
}

bool BundleManager::DownLoadBundle(std::string_view path) { return GetBundleInfo(path, true)->DownLaodBundle(); }

void BundleManager::RetainBundle(std::string_view path, std::int32_t num) {
    if (auto record = GetBundleInfo(path, false)) record->RetainBundle(num);
}

void BundleManager::ReleaseBundle(std::string_view path, std::int32_t num, bool unloadImmediate) {
    if (auto record = GetBundleInfo(path, false)) record->ReleaseBundle(num, unloadImmediate);
}

// Undoes one LoadBundleAsync made with the same callback: the waiter is withdrawn and one
// reference given back. A load under way is not stopped.
void BundleManager::UnloadBundle(std::string_view path, const BundleInfoCallback& onDone, bool unloadImmediate) {
    auto record = GetBundleInfo(path, false);
    if (!record) return;
    record->RemoveDoneAction(onDone);
    record->ReleaseBundle(1, unloadImmediate);
}

void BundleManager::UnLoadBundleData(std::string_view path) {
    if (auto record = GetBundleInfo(path, false)) record->UnLoadBundleData();
}

bool BundleManager::IsGetReady(std::string_view path) { return GetBundleInfo(path, true)->IsGetReady(); }

bool BundleManager::IsLoading(std::string_view path) {
    const auto record = GetBundleInfo(path, false);
    return record && record->IsLoading();
}

void BundleManager::AddLoadProgressEvent(std::string_view path, ProgressCallback onProgress) {
    GetBundleInfo(path, true)->AddProgressAction(std::move(onProgress));
}

void BundleManager::RemoveLoadProgressEvent(std::string_view path, const ProgressCallback& onProgress) {
    if (auto record = GetBundleInfo(path, false)) record->RemoveProgressAction(onProgress);
}

// Goes by bundle and loader, not by the count: an open bundle without references is left to its
// countdown.
void BundleManager::UnloadUnusedBundle() {
    for (auto it = _bundleCache.begin(); it != _bundleCache.end();) {
        const auto record = it->second;
        if (!record->IsLoaded() && !record->loader) {
            it = _bundleCache.erase(it);
            record->Dispose();
        } else {
            ++it;
        }
    }
}

void BundleManager::Clear(const std::vector<std::string>& withOut) {
    std::set<std::string> keep;
    for (const auto& name : withOut) keep.insert(ToLowerPath(name));
    for (auto* map : {&_bundleCache, &_tempBundle}) {
        for (auto it = map->begin(); it != map->end();) {
            if (keep.count(it->second->path) > 0) {
                ++it;
                continue;
            }
            // This copy keeps the record alive past the erase, so it can be disposed once it is
            // out of the map.
            const auto record = it->second;
            it = map->erase(it);
            record->Dispose();
        }
    }
    citadel::engine::Resources::UnloadUnused();
}

void BundleManager::SetBundleLoadMax(std::int32_t maxCount) { BundleLoader::Loading_Max = maxCount; }

void BundleManager::Update(float dt) {
    _frameTime = dt;
    _isUpdate = true;
    // Waiters may erase records from the map, which would break a loop running over it directly.
    std::vector<BundleInfoPtr> records;
    records.reserve(_bundleCache.size());
    for (const auto& [key, record] : _bundleCache) records.push_back(record);
    // Clears the flag even if a waiter throws; otherwise later records would keep going to the
    // side map.
    struct SweepEnd {
        ~SweepEnd() { _isUpdate = false; }
    } sweepEnd;
    for (const auto& record : records) record->Update();
    _isUpdate = false;
    for (auto& [key, record] : _tempBundle) _bundleCache.emplace(key, std::move(record));
    _tempBundle.clear();
}

void BundleManager::ResetForTests() {
    for (auto* map : {&_bundleCache, &_tempBundle}) {
        auto taken = std::move(*map);
        map->clear();
        for (auto& [key, record] : taken) record->Dispose();
    }
    _isUpdate = false;
    BundleVersion = 0;
    Test_New_BundleInfo_Update = true;
    ReqBundleType = 0;
    CacheTime = 100;
    DownLoadingBundle.clear();
    Time_Out = 10;
    _frameTime = 0;
    // Forgetting the hub as well lets the next Init register the sweep again.
    if (auto* hub = SweepHub().Get()) hub->RemoveUpdate(&BundleManager::Update);
    SweepHub() = nullptr;
    BundleLoader::Loading_Count = 0;
    BundleLoader::Config() = {};
    BundleLoader::Loading_Max = 30;
}

}  // namespace GameFramework

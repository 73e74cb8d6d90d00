/*
 * Opens bundles, hands out their assets and closes them again. A synchronous load maps the file or
 * takes the bytes, then parses the index; damage inside an asset shows only when LoadAsset checks
 * that asset. The asynchronous loads queue a job for a single worker, which parses the same way,
 * checks all assets up front and sends the bundle back through a work ticket. The bundle keeps
 * only weak references to its assets, so the holders decide how long each one lives.
 */
#include "platform/bundle/AssetBundle.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/engine/BackgroundWork.h"
#include "platform/engine/EngineLog.h"

namespace citadel::bundle {

// The one worker that opens bundles in the background. Jobs wait in a
// condition-guarded queue; progress and results go back through each job's
// BackgroundWork ticket. The worker never touches an opening: it holds only
// a weak reference that the main thread resolves when the result arrives.
struct AsyncOpenAccess {
    struct Job {
        bool fromFile = false;
        std::string path;
        std::string bytes;
        engine::WorkTicketPtr ticket;
        std::weak_ptr<BundleOpening> opening;
    };

    // Built on first use and destroyed at program exit, where the destructor joins the worker.
    static AsyncOpenAccess& Get() {
        static AsyncOpenAccess instance;
        return instance;
    }

    // The ticket and the weak reference must be in the job before Submit, because the worker may
    // pick it up at once. The caller gets the only strong reference kept here, so dropping it
    // abandons the result.
    static BundleOpeningPtr Start(Job job, std::uint64_t size) {
        auto opening = std::make_shared<BundleOpening>();
        job.ticket = engine::BackgroundWork::Begin(engine::BackgroundWork::FramesForBytes(size));
        job.opening = opening;
        Get().Submit(std::move(job));
        return opening;
    }

    // The flag is set under the mutex so the worker cannot miss it between testing its condition
    // and going to sleep. A job already running is finished before join returns; jobs still queued
    // are dropped.
    ~AsyncOpenAccess() {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        if (_worker.joinable()) _worker.join();
    }

private:
    void Submit(Job job) {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
            // The thread starts with the first job, so a program that never opens asynchronously
            // has none. Doing this under the lock keeps two submitters from both starting one.
            if (!_worker.joinable()) _worker = std::thread([this] { Run(); });
        }
        _wake.notify_one();
    }

    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
                if (_stop) return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            // The lock is released by now, so new jobs can be queued while this one reads and
            // checks its file.
            std::string error;
            AssetBundlePtr bundle;
            try {
                // An exception leaving a thread function would end the process, so it becomes the
                // error of this one opening.
                bundle = Open(job, error);
            } catch (const std::exception& e) {
                bundle = nullptr;
                error = e.what();
            }
            // The closure owns the bundle until it runs. If the opening is gone by then, lock()
            // yields null and the bundle is released with the closure.
            job.ticket->Finish([opening = job.opening, bundle = std::move(bundle), error = std::move(error)] {
                if (auto o = opening.lock()) {
                    o->_bundle = bundle;
                    o->Finish(bundle ? std::string() : error);
                }
            });
        }
    }

    static void Report(const Job& job, float progress) {
        job.ticket->Report([opening = job.opening, progress] {
            if (auto o = opening.lock()) o->SetProgress(progress);
        });
    }

    static AssetBundlePtr Open(Job& job, std::string& error) {
        AssetBundlePtr bundle;
        if (!job.fromFile) {
            bundle = AssetBundle::Make(nullptr, std::move(job.bytes), &error);
        } else {
            auto map = MappedFile::Open(job.path, &error);
            if (!map) return nullptr;
            bundle = AssetBundle::Make(std::move(map), {}, &error);
        }
        if (!bundle) return nullptr;
        Report(job, 0.1f);
        // The index is parsed by now, but a single damaged asset still fails the whole opening,
        // unlike a synchronous load.
        return VerifyAll(job, *bundle, error) ? bundle : nullptr;
    }

    // Checks every asset's CRC, moving progress from 0.1 to 1 by bytes.
    static bool VerifyAll(const Job& job, const AssetBundle& bundle, std::string& error) {
        const auto& index = *bundle._index;
        const double total = static_cast<double>(index.data.size());
        double checked = 0;
        for (const auto& entry : index.entries) {
            if (!index.Verify(entry)) {
                error = "asset " + std::string(entry.name) + " fails its CRC";
                return false;
            }
            checked += static_cast<double>(entry.size);
            // With 200 data bytes and 50 checked this reports 0.1 + 0.9 * 50 / 200 = 0.325. The
            // test on total avoids dividing by zero when all assets are empty.
            if (total > 0) Report(job, static_cast<float>(0.1 + 0.9 * checked / total));
        }
        return true;
    }

    // Guards _jobs and _stop, which the submitting threads and the worker share.
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _stop = false;
    std::thread _worker;
};

AssetBundle::AssetBundle(Private, std::unique_ptr<MappedFile> map, std::string owned)
    : _map(std::move(map)), _owned(std::move(owned)) {
    // The view must point at the member, not the parameter, whose contents have been moved away.
    // It stays valid because a bundle can be neither copied nor moved.
    _file = _map ? _map->bytes() : std::string_view(_owned);
}

AssetBundle::~AssetBundle() = default;

AssetBundlePtr AssetBundle::Make(std::unique_ptr<MappedFile> map, std::string owned, std::string* error) {
    // make_shared needs a public constructor; the private tag type keeps other code from calling
    // it.
    auto bundle = std::make_shared<AssetBundle>(Private{}, std::move(map), std::move(owned));
    if (!bundle->Parse(error)) return nullptr;
    return bundle;
}

bool AssetBundle::Parse(std::string* error) {
    _index = ParseRespak(_file, error);
    if (!_index) return false;
    // A copy, so name() still answers after Unload drops the index.
    _name = std::string(_index->bundleName);
    return true;
}

AssetBundlePtr AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
    auto map = MappedFile::Open(path, error);
    if (!map) return nullptr;
    return Make(std::move(map), {}, error);
}

AssetBundlePtr AssetBundle::LoadFromMemory(std::string bytes, std::string* error) {
    return Make(nullptr, std::move(bytes), error);
}

BundleOpeningPtr AssetBundle::LoadFromFileAsync(const std::string& path) {
    std::error_code ec;
    // A failed size query is not reported here: the size falls back to 0 and the worker finds the
    // actual reason when it opens the file.
    const auto size = std::filesystem::file_size(path, ec);
    return AsyncOpenAccess::Start({true, path, {}, nullptr, {}}, ec ? 0 : size);
}

BundleOpeningPtr AssetBundle::LoadFromMemoryAsync(std::string bytes) {
    const auto size = bytes.size();
    return AsyncOpenAccess::Start({false, {}, std::move(bytes), nullptr, {}}, size);
}

bool AssetBundle::Contains(std::string_view name) const { return _index && _index->Find(name) != nullptr; }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    if (!_index) return names;
    names.reserve(_index->entries.size());
    for (const auto& entry : _index->entries) names.emplace_back(entry.name);
    return names;
}

std::string AssetBundle::GetAssetType(std::string_view name) const {
    const auto* entry = _index ? _index->Find(name) : nullptr;
    return entry ? std::string(entry->type) : std::string();
}

AssetPtr AssetBundle::LoadAsset(std::string_view name) {
    if (!_index) return nullptr;
    const auto* entry = _index->Find(name);
    if (!entry) return nullptr;
    // Keyed by the full name in the index, so asking for "main" and for "scripts/main" can yield
    // the same object.
    std::string key(entry->name);
    // A first request creates an empty weak reference here, which locks to null. Alive also
    // rejects an asset that was destroyed while someone still holds it, so that one is loaded
    // afresh.
    if (auto known = _loaded[key].lock(); Alive(known)) return known;
    if (!_index->Verify(*entry)) {
        engine::EngineLog::LogError("bundle " + _name + ": asset " + key + " is damaged (CRC mismatch)");
        return nullptr;
    }
    auto asset = std::make_shared<Asset>(key, std::string(entry->type), std::string(_index->Bytes(*entry)));
    _loaded[key] = asset;
    return asset;
}

std::vector<AssetPtr> AssetBundle::LoadAllAssets() {
    std::vector<AssetPtr> assets;
    if (!_index) return assets;
    // Going through LoadAsset returns assets that are already held as the same objects.
    for (const auto& entry : _index->entries)
        if (auto asset = LoadAsset(entry.name)) assets.push_back(std::move(asset));
    return assets;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (!_index) return;
    // Must run before _loaded is cleared, since that map is the only way to reach the assets.
    // Those nobody holds any more are skipped.
    if (unloadAllLoadedObjects)
        for (auto& [name, weak] : _loaded)
            if (auto asset = weak.lock()) asset->Destroy();
    _loaded.clear();
    // Emptying the index is what makes the bundle count as unloaded. Assets own copies of their
    // bytes, so releasing the map and buffer below does not touch them.
    _index.reset();
    _map.reset();
    std::string().swap(_owned);
    _file = {};
}

}  // namespace citadel::bundle

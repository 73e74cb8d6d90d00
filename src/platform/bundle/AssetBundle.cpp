#include "platform/bundle/AssetBundle.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/engine/EngineLog.h"
#include "platform/engine/LockedQueue.h"
#include "platform/engine/MainThread.h"

namespace citadel::bundle {

// The one worker that opens bundles in the background. Jobs wait in a
// condition-guarded queue; results come back through a LockedQueue that the
// main thread drains. The worker never touches a request: it holds only the
// shared progress counter and a weak reference it hands back unread.
struct AsyncOpenAccess {
    struct Job {
        bool fromFile = false;
        std::string path;
        std::string bytes;
        std::shared_ptr<std::atomic<float>> progress;
        std::weak_ptr<AssetBundleCreateRequest> request;
    };
    struct Result {
        std::weak_ptr<AssetBundleCreateRequest> request;
        AssetBundlePtr bundle;
        std::string error;
    };

    static AsyncOpenAccess& Get() {
        static AsyncOpenAccess instance;
        return instance;
    }

    void Submit(Job job) {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
            if (!_worker.joinable()) _worker = std::thread([this] { Run(); });
        }
        _wake.notify_one();
    }

    void Pump() {
        for (auto& result : _results.TakeAll()) {
            auto request = result.request.lock();
            if (!request) continue;
            request->_bundle = std::move(result.bundle);
            request->_error = std::move(result.error);
            request->_progress->store(1.0f);
            request->_done = true;
        }
    }

    ~AsyncOpenAccess() {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        if (_worker.joinable()) _worker.join();
    }

private:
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
            Result result{job.request, nullptr, {}};
            try {
                result.bundle = Open(job, result.error);
            } catch (const std::exception& e) {
                result.bundle = nullptr;
                result.error = e.what();
            }
            _results.Push(std::move(result));
        }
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
        job.progress->store(0.1f);
        return VerifyAll(*bundle, *job.progress, error) ? bundle : nullptr;
    }

    // Checks every asset's CRC, moving progress from 0.1 to 1 by bytes.
    static bool VerifyAll(const AssetBundle& bundle, std::atomic<float>& progress, std::string& error) {
        const auto& index = *bundle._index;
        const double total = static_cast<double>(index.data.size());
        double checked = 0;
        for (const auto& entry : index.entries) {
            if (!index.Verify(entry)) {
                error = "asset " + std::string(entry.name) + " fails its CRC";
                return false;
            }
            checked += static_cast<double>(entry.size);
            if (total > 0) progress.store(static_cast<float>(0.1 + 0.9 * checked / total));
        }
        return true;
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _stop = false;
    std::thread _worker;
    engine::LockedQueue<Result> _results;
};

bool AssetBundleCreateRequest::isDone() {
    if (!_done && engine::IsMainThread()) AssetBundle::PumpAsyncLoads();
    return _done;
}

AssetBundle::AssetBundle(Private, std::unique_ptr<MappedFile> map, std::string owned)
    : _map(std::move(map)), _owned(std::move(owned)) {
    _file = _map ? _map->bytes() : std::string_view(_owned);
}

AssetBundle::~AssetBundle() = default;

AssetBundlePtr AssetBundle::Make(std::unique_ptr<MappedFile> map, std::string owned, std::string* error) {
    auto bundle = std::make_shared<AssetBundle>(Private{}, std::move(map), std::move(owned));
    if (!bundle->Parse(error)) return nullptr;
    return bundle;
}

bool AssetBundle::Parse(std::string* error) {
    _index = ParseRespak(_file, error);
    if (!_index) return false;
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

AssetBundleCreateRequestPtr AssetBundle::LoadFromFileAsync(const std::string& path) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    AsyncOpenAccess::Get().Submit({true, path, {}, request->_progress, request});
    return request;
}

AssetBundleCreateRequestPtr AssetBundle::LoadFromMemoryAsync(std::string bytes) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    AsyncOpenAccess::Get().Submit({false, {}, std::move(bytes), request->_progress, request});
    return request;
}

void AssetBundle::PumpAsyncLoads() { AsyncOpenAccess::Get().Pump(); }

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
    std::string key(entry->name);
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
    for (const auto& entry : _index->entries)
        if (auto asset = LoadAsset(entry.name)) assets.push_back(std::move(asset));
    return assets;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (!_index) return;
    if (unloadAllLoadedObjects)
        for (auto& [name, weak] : _loaded)
            if (auto asset = weak.lock()) asset->Destroy();
    _loaded.clear();
    _index.reset();
    _map.reset();
    std::string().swap(_owned);
    _file = {};
}

}  // namespace citadel::bundle

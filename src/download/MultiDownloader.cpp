/*
 * Runs many downloads side by side and delivers their reports on the main thread. Download stores
 * a downloader and its completion callback under a new id, then starts it; from then on the
 * handlers _OnCompleted and _OnProgress only park results in the maps. Update, called each frame
 * once Init has hooked it, empties those maps under the lock and calls the script callbacks after
 * releasing it. The state is one shared object whose maps are touched only with its mutex held,
 * and downloaders are started, paused and cancelled outside it.
 */
#include "download/MultiDownloader.h"

#include <chrono>
#include <thread>
#include <tuple>
#include <utility>

#include "core/runtime/GameLoop.h"
#include "diagnostics/Logger.h"

namespace GameFramework {

namespace {

using citadel::http::DownloadProgress;
using citadel::http::SegmentedDownload;

struct State {
    // `_downCompleteDic`'s lock, which guards all the maps.
    std::mutex lock;
    int nextId = 0;
    // Holds an id only while it runs: _OnCompleted and Stop take it out, after which Pause, Resume
    // and AddDownloadProgress return false for it.
    std::map<int, std::shared_ptr<SegmentedDownload>> downloadMap;
    std::map<int, MultiDownloader::CompleteCallback> onCompleteCallback;
    std::map<int, std::vector<MultiDownloader::ProgressCallback>> progressCallbacks;
    // Error text by id, empty for success, waiting for the next Update.
    std::map<int, std::string> downCompleteDic;
    std::map<int, DownloadProgress> downProgressDic;
    std::shared_ptr<MultiDownloader::Settings> defaultCfg = std::make_shared<MultiDownloader::Settings>();
    bool hooked = false;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

// Hands out the shared object itself, so edits made through it reach later downloads that pass no
// settings.
std::shared_ptr<MultiDownloader::Settings> MultiDownloader::Default_Cfg() {
    std::lock_guard lock(S().lock);
    return S().defaultCfg;
}

void MultiDownloader::_FrameUpdate(float /*deltaTime*/) { Update(); }

void MultiDownloader::Init() {
    auto& s = S();
    GameLoop::Init();
    if (auto* loop = GameLoop::Instance()) {
        // Registered once on the hub that exists now, also when an earlier
        // hub was destroyed.
        loop->RemoveUpdate(&MultiDownloader::_FrameUpdate);
        loop->AddUpdate(&MultiDownloader::_FrameUpdate);
        s.hooked = true;
    }
}

int MultiDownloader::Download(const std::string& url, const std::string& savePath, CompleteCallback onCom,
                              std::shared_ptr<Settings> cfg) {
    auto& s = S();
    // Default_Cfg takes the same non-recursive mutex, so it has to run before the lock below.
    if (!cfg) cfg = Default_Cfg();
    auto download = SegmentedDownload::Create(*cfg);
    int id = 0;
    {
        // The entries must exist before Start: a download that ended at once would otherwise be
        // erased before it was inserted and stay listed as running.
        std::lock_guard lock(s.lock);
        id = s.nextId++;
        s.downloadMap[id] = download;
        s.onCompleteCallback[id] = std::move(onCom);
    }
    download->AddCompletedHandler([id](const std::optional<std::string>& error) { _OnCompleted(id, error); });
    download->AddProgressHandler([id](const DownloadProgress& progress) { _OnProgress(id, progress); });
    download->Start(url, savePath);
    return id;
}

void MultiDownloader::_OnCompleted(int id, const std::optional<std::string>& error) {
    std::string text;
    if (error) {
        // An empty text means success to the scripts, so an error without a message is given one.
        text = error->empty() ? "unknow error" : *error;
        Logger::Log(" onerror " + *error);
    }
    auto& s = S();
    std::lock_guard lock(s.lock);
    s.downloadMap.erase(id);
    s.downCompleteDic[id] = std::move(text);
}

void MultiDownloader::_OnProgress(int id, const DownloadProgress& progress) {
    auto& s = S();
    std::lock_guard lock(s.lock);
    // Overwrites the previous report: if 100 and then 250 bytes arrive between two frames, Update
    // delivers only 250.
    s.downProgressDic[id] = progress;
}

std::shared_ptr<SegmentedDownload> MultiDownloader::GetDownloader(int id) {
    auto& s = S();
    std::lock_guard lock(s.lock);
    auto it = s.downloadMap.find(id);
    return it == s.downloadMap.end() ? nullptr : it->second;
}

bool MultiDownloader::AddDownloadProgress(int id, ProgressCallback onProgress) {
    auto& s = S();
    std::lock_guard lock(s.lock);
    if (!s.downloadMap.count(id)) return false;
    s.progressCallbacks[id].push_back(std::move(onProgress));
    return true;
}

bool MultiDownloader::Stop(int id) {
    std::shared_ptr<SegmentedDownload> download;
    {
        auto& s = S();
        std::lock_guard lock(s.lock);
        auto it = s.downloadMap.find(id);
        if (it == s.downloadMap.end()) return false;
        // The copied pointer keeps the downloader alive after the erase, and Cancel runs unlocked
        // so that a completion reported from inside it can still take the mutex.
        download = it->second;
        s.downloadMap.erase(it);
    }
    download->Cancel();
    return true;
}

bool MultiDownloader::Pause(int id) {
    auto download = GetDownloader(id);
    if (!download) return false;
    download->Pause();
    return true;
}

bool MultiDownloader::Resume(int id) {
    auto download = GetDownloader(id);
    if (!download) return false;
    download->Resume();
    return true;
}

void MultiDownloader::Update() {
    auto& s = S();
    std::vector<std::pair<ProgressCallback, std::pair<int, DownloadProgress>>> progress;
    std::vector<std::tuple<CompleteCallback, int, std::string>> completed;
    {
        std::lock_guard lock(s.lock);
        for (const auto& [id, report] : s.downProgressDic) {
            auto it = s.progressCallbacks.find(id);
            if (it == s.progressCallbacks.end()) continue;
            // Progress callbacks are copied because they serve again next frame; completion
            // callbacks are moved out below because they fire once. Reports nobody listens to are
            // dropped.
            for (const auto& callback : it->second) progress.push_back({callback, {id, report}});
        }
        s.downProgressDic.clear();
        for (auto& [id, text] : s.downCompleteDic) {
            auto it = s.onCompleteCallback.find(id);
            if (it != s.onCompleteCallback.end()) {
                completed.emplace_back(std::move(it->second), id, std::move(text));
                s.onCompleteCallback.erase(it);
            }
            s.progressCallbacks.erase(id);
        }
        s.downCompleteDic.clear();
    }
    // Progress goes out before completions, so a download's last report never follows its end.
    for (auto& [callback, report] : progress) {
        callback(report.first, report.second.received, report.second.total, report.second.bytesPerSecond);
    }
    for (auto& [callback, id, text] : completed) {
        if (callback) callback(id, text);
    }
}

// Cancels all downloads first so they wind down together, then gives each at least 2000 waits of 1
// ms to finish. The mutex is free meanwhile, since _OnCompleted needs it, and the maps are cleared
// last to sweep up reports that came in during the wait.
void MultiDownloader::Reset() {
    auto& s = S();
    std::vector<std::shared_ptr<SegmentedDownload>> running;
    {
        std::lock_guard lock(s.lock);
        for (auto& [id, download] : s.downloadMap) running.push_back(download);
    }
    for (auto& download : running) download->Cancel();
    for (auto& download : running) {
        for (int i = 0; i < 2000 && !download->IsDone(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::lock_guard lock(s.lock);
    s.downloadMap.clear();
    s.onCompleteCallback.clear();
    s.progressCallbacks.clear();
    s.downCompleteDic.clear();
    s.downProgressDic.clear();
    s.nextId = 0;
    s.defaultCfg = std::make_shared<Settings>();
    if (s.hooked) {
        if (auto* loop = GameLoop::Instance()) loop->RemoveUpdate(&MultiDownloader::_FrameUpdate);
        s.hooked = false;
    }
}

}  // namespace GameFramework

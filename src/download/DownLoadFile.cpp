/*
 * Runs downloads and archive unpacking for callers that poll status fields. DownLoad and
 * DownLoadEx store a loader that the download thread drives; EngineRequestDownload instead uses
 * the HTTP client and is watched once per frame from the game loop. Unpacking stores one unpacker,
 * run once on its own thread or repeatedly by the unpacking thread. One function-local state holds
 * it all, with separate locks for loaders, unpacker and texts. A stored loader or unpacker blocks
 * the next start until the matching stop call removes it.
 */
#include "download/DownLoadFile.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "assets/AssetConst.h"
#include "core/runtime/GameLoop.h"
#include "diagnostics/Logger.h"
#include "download/detail/FileClaims.h"
#include "download/detail/HttpText.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/http/HttpClient.h"

namespace GameFramework {

namespace {

namespace fs = std::filesystem;

// A worker thread that may be told to stop and then forgotten: a forgotten
// thread is joined the next time one starts, or at exit, never left
// running past the state it uses.
class Worker {
public:
    ~Worker() { JoinAll(); }
    // Blocks until every earlier body has returned, so a start can last as long as the previous
    // body's remaining work.
    void Start(std::function<void()> body) {
        Forget();
        JoinRetired();
        _current = std::thread(std::move(body));
    }
    // True until the thread is forgotten, even when its body has already returned.
    bool Running() const { return _current.joinable(); }
    void Forget() {
        // Moving leaves _current empty; assigning a new thread over a joinable one would end the
        // process.
        if (_current.joinable()) _retired.push_back(std::move(_current));
    }
    void JoinAll() {
        Forget();
        JoinRetired();
    }

private:
    void JoinRetired() {
        for (auto& t : _retired) {
            if (t.joinable()) t.join();
        }
        _retired.clear();
    }
    std::thread _current;
    std::vector<std::thread> _retired;
};

// Members are destroyed in reverse order, so each Worker has to stay declared after the state its
// thread uses: its join then comes before that state goes.
struct DownloadState {
    // The HTTP client is made first so that it outlives this state at exit.
    DownloadState() { citadel::http::HttpClient::Shared(); }
    // At exit the threads are told to end and are joined (by the Worker
    // members); a running loader or unpacker is stopped so they can.
    ~DownloadState() {
        isDownLoadRun = false;
        isDecompressRun = false;
        if (loader) loader->Clear();
        if (webClient) webClient->Clear();
        if (rar) rar->Stop();
    }

    std::mutex lockDownLoad;  // guards the loaders
    std::shared_ptr<WebLoader> loader;
    std::shared_ptr<WebClientLoader> webClient;
    // May be taken while lockDownLoad or lockDecompress is held; neither of those is taken inside
    // it, and that order must stay.
    std::mutex textMutex;  // guards the texts
    std::string downError;
    std::string curDownUrl;
    std::string curSavePath;
    std::atomic<bool> isDownLoadRun{false};
    Worker downThreader;

    // The engine request, main thread only.
    citadel::http::HttpRequest engineRequest;
    DownLoadFile::EngineRequestCallback onCom;
    std::string enginePath;
    // Applies to the timeout in _OnEngineRequestUpdate; Reset aborts without removing the file.
    bool removeFileOnAbort = false;
    // The byte count at the last progress; sameByteTime adds up the frame time since then.
    std::int64_t lastDownByte = 0;
    float sameByteTime = 0;
    bool engineHooked = false;

    std::mutex lockDecompress;  // guards `rar` and `unpackTicket`
    std::shared_ptr<RarCompress> rar;
    // The unpacking handed to a thread: its progress and failure reach the
    // status fields through it (see DownLoadFile.h).
    citadel::engine::WorkTicketPtr unpackTicket;
    std::string rarFile;
    std::string toPath;
    int sleep = 10;
    bool isOverWrite = true;
    std::string curCompressFilePath;
    std::string decompressError;
    std::atomic<bool> isDecompressRun{false};
    // Repeats _Decompress while isDecompressRun is set; decompressOnce makes a single pass.
    Worker decompressThreader;
    Worker decompressOnce;
};

DownloadState& State() {
    static DownloadState state;
    return state;
}

}  // namespace

// Returns a copy made under the lock, since the download thread may replace the text at any
// moment.
std::string DownLoadFile::downError() {
    auto& s = State();
    std::lock_guard lock(s.textMutex);
    return s.downError;
}

void DownLoadFile::SetDownError(const std::string& text) {
    auto& s = State();
    std::lock_guard lock(s.textMutex);
    s.downError = text;
}

std::string DownLoadFile::curCompressFilePath() {
    auto& s = State();
    std::lock_guard lock(s.textMutex);
    return s.curCompressFilePath;
}

void DownLoadFile::SetCurCompressFilePath(const std::string& text) {
    auto& s = State();
    std::lock_guard lock(s.textMutex);
    s.curCompressFilePath = text;
}

std::string DownLoadFile::decompressError() {
    auto& s = State();
    std::lock_guard lock(s.textMutex);
    return s.decompressError;
}

void DownLoadFile::SetDecompressError(const std::string& text) {
    auto& s = State();
    std::lock_guard lock(s.textMutex);
    s.decompressError = text;
}

std::string DownLoadFile::CurDownUrl() {
    auto& s = State();
    std::lock_guard lock(s.textMutex);
    return s.curDownUrl;
}

std::string DownLoadFile::CurSavePath() {
    auto& s = State();
    std::lock_guard lock(s.textMutex);
    return s.curSavePath;
}

std::string DownLoadFile::GetLocalAssetPath() { return AssetConst::localCacheURI(); }

void DownLoadFile::_OnComplete(bool finish) { downStatus = finish ? STATUS_FINISHED : STATUS_ENDED; }

void DownLoadFile::_OnError(std::string error) {
    // The text goes in before the status, so that whoever sees STATUS_FAILED finds the matching
    // error.
    SetDownError(error);
    downStatus = STATUS_FAILED;
}

void DownLoadFile::SetProgressPercent(std::int64_t processSize, std::int64_t fileSize) {
    curDownSize = processSize;
    totalSize = fileSize;
}

// Returns false while a loader is stored. A finished one stays stored, so Stop must come before
// the next download.
bool DownLoadFile::DownLoad(const std::string& url, const std::string& path, int sleep) {
    auto& s = State();
    std::lock_guard lock(s.lockDownLoad);
    if (s.loader) return false;
    {
        std::lock_guard text(s.textMutex);
        s.curDownUrl = url;
        s.curSavePath = path;
    }
    // Set before the loader gets its callbacks, so a later result is not overwritten by STARTED.
    downStatus = STATUS_STARTED;
    auto loader = std::make_shared<WebLoader>();
    loader->OnUpdateError = &DownLoadFile::_OnError;
    loader->OnUpdateProcess = &DownLoadFile::SetProgressPercent;
    loader->readSleep = sleep;
    loader->LoadAssets(url, path, &DownLoadFile::_OnComplete, 1024, 30, false);
    s.loader = std::move(loader);
    return true;
}

// Works like DownLoad but with the WebClientLoader, which has its own slot; the sleep argument is
// ignored.
bool DownLoadFile::DownLoadEx(const std::string& url, const std::string& path, int /*sleep*/) {
    auto& s = State();
    std::lock_guard lock(s.lockDownLoad);
    if (s.webClient) return false;
    {
        std::lock_guard text(s.textMutex);
        s.curDownUrl = url;
        s.curSavePath = path;
    }
    downStatus = STATUS_STARTED;
    WebLoader::InitWebRequest(5);
    auto client = WebClientLoader::Create();
    client->SetCallbacks(&DownLoadFile::_OnComplete, &DownLoadFile::SetProgressPercent, &DownLoadFile::_OnError);
    client->LoadAssets(url, path, false);
    s.webClient = std::move(client);
    return true;
}

void DownLoadFile::_DownLoadRun() {
    auto& s = State();
    while (s.isDownLoadRun) {
        std::shared_ptr<WebLoader> loader;
        {
            std::lock_guard lock(s.lockDownLoad);
            // The copied pointer keeps the loader alive through ThreadRun without holding the
            // lock, which Stop needs in order to take the loader out.
            loader = s.loader;
        }
        if (loader) {
            if (!loader->IsStarted()) {
                loader->StartLoad();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // Returns once Stop clears the loader.
            loader->ThreadRun();
        }
        {
            std::lock_guard lock(s.lockDownLoad);
            // Called again on each pass while the client is stored, so StartLoad has to tolerate
            // repeats. While a WebLoader is in ThreadRun, the client waits.
            if (s.webClient) s.webClient->StartLoad();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void DownLoadFile::StartDownThreader() {
    auto& s = State();
    s.isDownLoadRun = true;
    if (!s.downThreader.Running()) s.downThreader.Start(&DownLoadFile::_DownLoadRun);
}

void DownLoadFile::StopDownThreader() {
    auto& s = State();
    s.isDownLoadRun = false;
    s.downThreader.Forget();
}

void DownLoadFile::Stop() {
    auto& s = State();
    std::shared_ptr<WebLoader> loader;
    {
        std::lock_guard lock(s.lockDownLoad);
        // Taken out under the lock but cleared outside it, because Clear may wait and the download
        // thread takes this lock on each pass.
        loader = std::move(s.loader);
    }
    // Clear waits for a running step and stops the transfer; the download
    // thread's ThreadRun then returns.
    if (loader) loader->Clear();
    std::shared_ptr<WebClientLoader> client;
    {
        std::lock_guard lock(s.lockDownLoad);
        client = std::move(s.webClient);
    }
    if (client) client->Clear();
    // Set once no loader can call back any more.
    downStatus = STATUS_IDLE;
    SetDownError({});
}

void DownLoadFile::Pause(bool flag) {
    auto& s = State();
    std::lock_guard lock(s.lockDownLoad);
    if (s.loader) s.loader->Pause(flag);
}

// One request at a time: on false nothing was changed and this onCom will not be called.
bool DownLoadFile::EngineRequestDownload(const std::string& url, const std::string& path, EngineRequestCallback onCom,
                                         bool removeFileOnAbort) {
    auto& s = State();
    if (s.engineRequest.Valid()) return false;
    s.lastDownByte = 0;
    s.sameByteTime = 0;
    s.onCom = std::move(onCom);
    s.enginePath = path;
    s.removeFileOnAbort = removeFileOnAbort;
    citadel::http::RequestOptions options;
    options.url = url;
    options.sink = citadel::http::BodySink::File;
    options.filePath = path;
    detail::ApplyDownloadLimits(options);
    s.engineRequest = citadel::http::HttpClient::Shared().Start(options);
    GameLoop::Init();
    if (auto* loop = GameLoop::Instance()) {
        // Once on the hub that exists now (an earlier one may be gone).
        loop->RemoveUpdate(&DownLoadFile::_OnEngineRequestUpdate);
        loop->AddUpdate(&DownLoadFile::_OnEngineRequestUpdate);
        s.engineHooked = true;
    }
    return true;
}

// Finishes, times out or notes the progress of the engine request, once per frame.
void DownLoadFile::_OnEngineRequestUpdate(float dt) {
    auto& s = State();
    if (s.engineRequest.Valid()) {
        auto request = s.engineRequest;
        if (request.IsDone()) {
            // Handle and callback are both taken out of the state before the call, so the callback
            // may start the next request. The file check below must also come first, as a new
            // request replaces enginePath.
            s.engineRequest = citadel::http::HttpRequest();
            if (detail::IsLimitFailure(request)) detail::RemovePartialDownload(s.enginePath);
            auto onCom = std::move(s.onCom);
            onCom(request.Succeeded(), request.Succeeded() ? std::string() : request.Error());
        } else if (request.DownloadedBytes() == s.lastDownByte) {
            s.sameByteTime += dt;
            // Counts time without new bytes, not total time. With Time_Out at 10 and frames of
            // 0.5, the twentieth idle frame reaches 10 and the twenty-first ends the request.
            if (s.sameByteTime > static_cast<float>(Time_Out.load())) {
                request.Abort();
                // Gives the aborted transfer up to five seconds to end before its file is removed;
                // the main thread waits here.
                request.Wait(std::chrono::seconds(5));
                s.engineRequest = citadel::http::HttpRequest();
                if (s.removeFileOnAbort) {
                    std::error_code ec;
                    fs::remove(s.enginePath, ec);
                }
                auto onCom = std::move(s.onCom);
                onCom(false, "timeout");
            }
        } else {
            s.sameByteTime = 0;
            s.lastDownByte = request.DownloadedBytes();
        }
    }
    // Tested again after the callback: if that started a new request, the update stays hooked.
    if (!s.engineRequest.Valid() && s.engineHooked) {
        if (auto* loop = GameLoop::Instance()) loop->RemoveUpdate(&DownLoadFile::_OnEngineRequestUpdate);
        s.engineHooked = false;
    }
}

// 0 means ready, 1 that an unpacker is still stored, 2 that the archive is missing, unreadable or
// too small. The size must exceed minLength: for 100, a file of 100 bytes gives 2 and one of 101
// gives 0.
int DownLoadFile::CheckDecompress(const std::string& path, std::int64_t minLength) {
    auto& s = State();
    {
        std::lock_guard lock(s.lockDecompress);
        if (s.rar) return 1;
    }
    std::error_code ec;
    const std::int64_t size =
        fs::is_regular_file(path, ec) ? static_cast<std::int64_t>(fs::file_size(path, ec)) : 0;
    // A failed file_size returns its largest value, which the cast turns into -1, so ec decides
    // and a failure counts as size 0.
    if ((ec ? 0 : size) <= minLength) return 2;
    return 0;
}

namespace {

// Main thread, `lockDecompress` held: the stored unpacker is handed to a
// thread now, so its work gets a ticket sized by the archive.
void HandOverUnpack(DownloadState& s) {
    // A second call for the same unpacker keeps its first ticket.
    if (!s.rar || s.unpackTicket) return;
    std::error_code ec;
    const auto size = fs::file_size(s.rarFile, ec);
    s.unpackTicket = citadel::engine::BackgroundWork::Begin(citadel::engine::BackgroundWork::FramesForBytes(ec ? 0 : size));
}

citadel::engine::WorkTicketPtr CurrentUnpackTicket() {
    auto& s = State();
    std::lock_guard lock(s.lockDecompress);
    return s.unpackTicket;
}

}  // namespace

// Callers run CheckDecompress first, as this replaces any stored unpacker. Paths, options,
// unpacker and ticket change under one lock, so _Decompress never copies a mix of two jobs.
void DownLoadFile::StoreDecompress(const std::string& path, const std::string& toPath, int sleep, bool isOverWrite,
                                   bool handOver) {
    auto& s = State();
    std::lock_guard lock(s.lockDecompress);
    s.toPath = toPath;
    s.rarFile = path;
    s.sleep = sleep;
    s.isOverWrite = isOverWrite;
    decompressSize = 0;
    compressFileSize = 0;
    SetCurCompressFilePath(path);
    SetDecompressError({});
    s.rar = std::make_shared<RarCompress>();
    s.unpackTicket.reset();
    if (handOver) HandOverUnpack(s);
}

// Unpacks once on a thread of its own. The unpacker stays stored afterwards, so further starts
// return 1 until StopDecompress.
int DownLoadFile::StartDecompress(const std::string& path, const std::string& toPath, int sleep,
                                  std::int64_t minLength, bool isOverWrite) {
    const int check = CheckDecompress(path, minLength);
    if (check != 0) return check;
    StoreDecompress(path, toPath, sleep, isOverWrite, true);
    State().decompressOnce.Start(&DownLoadFile::_Decompress);
    return 0;
}

int DownLoadFile::StartDecompressEx(const std::string& path, const std::string& toPath, int sleep,
                                    std::int64_t minLength, bool isOverWrite) {
    const int check = CheckDecompress(path, minLength);
    if (check != 0) return check;
    // Only stores the job for the unpacking thread. If that is running, the ticket begins now;
    // otherwise StartDecompressThreader begins it.
    StoreDecompress(path, toPath, sleep, isOverWrite, State().isDecompressRun);
    return 0;
}

void DownLoadFile::StartDecompressThreader() {
    auto& s = State();
    {
        std::lock_guard lock(s.lockDecompress);
        s.isDecompressRun = true;
        HandOverUnpack(s);
    }
    if (!s.decompressThreader.Running()) {
        s.decompressThreader.Start([] {
            auto& state = State();
            while (state.isDecompressRun) {
                _Decompress();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
}

void DownLoadFile::StopDecompressThreader() {
    auto& s = State();
    s.isDecompressRun = false;
    s.decompressThreader.Forget();
}

void DownLoadFile::StopDecompress() {
    auto& s = State();
    std::shared_ptr<RarCompress> rar;
    {
        std::lock_guard lock(s.lockDecompress);
        // Copied, not moved: CheckDecompress keeps answering 1 until the unpacker is idle.
        rar = s.rar;
    }
    if (!rar) return;
    rar->Stop();
    // Must wait without lockDecompress, because the progress callback takes that lock and the
    // unpacker could then never become idle.
    rar->WaitIdle();
    std::lock_guard lock(s.lockDecompress);
    // The lock was free during the wait, so another call may have removed or replaced the
    // unpacker.
    if (s.rar != rar) return;
    s.rar.reset();
    s.unpackTicket.reset();
}

void DownLoadFile::_DecompressProgress(std::int64_t processSize, std::int64_t fileSize) {
    const auto apply = [processSize, fileSize] {
        decompressSize = processSize;
        compressFileSize = fileSize;
    };
    // Later attempts of a failed unpacker have no open ticket: they report at once.
    const auto ticket = CurrentUnpackTicket();
    // When there is no ticket, or it refuses the report, the values are written directly on this
    // thread.
    if (!ticket || !ticket->Report(apply)) apply();
}

// Copies the job under the lock and unpacks without it, so progress calls and StopDecompress can
// take the lock meanwhile.
void DownLoadFile::_Decompress() {
    auto& s = State();
    std::shared_ptr<RarCompress> rar;
    std::string rarFile;
    std::string toPath;
    int sleep = 0;
    bool overwrite = true;
    citadel::engine::WorkTicketPtr ticket;
    {
        std::lock_guard lock(s.lockDecompress);
        rar = s.rar;
        ticket = s.unpackTicket;
        rarFile = s.rarFile;
        toPath = s.toPath;
        sleep = s.sleep;
        overwrite = s.isOverWrite;
    }
    if (!rar) return;
    try {
        rar->DeCompress(rarFile, toPath, &DownLoadFile::_DecompressProgress, sleep, overwrite);
    } catch (const std::exception& e) {
        const std::string error = e.what();
        // The error travels through this job's own ticket, or is set directly when that is absent
        // or refuses.
        if (!ticket || !ticket->Finish([error] { SetDecompressError(error); })) SetDecompressError(error);
        Logger::LogError("DownLoadFile._Decompress: {0}", error);
        return;
    }
    // Nothing to apply on success; this only closes the ticket.
    if (ticket) ticket->Finish({});
}

// Stops and joins all workers before clearing the fields, so none of them can write old results
// afterwards. Stop comes before the join because ThreadRun returns only once the loader is
// cleared.
void DownLoadFile::Reset() {
    auto& s = State();
    Stop();
    StopDownThreader();
    s.downThreader.JoinAll();
    StopDecompress();
    StopDecompressThreader();
    s.decompressThreader.JoinAll();
    s.decompressOnce.JoinAll();
    {
        std::lock_guard lock(s.lockDecompress);
        s.unpackTicket.reset();
    }
    if (s.engineRequest.Valid()) {
        s.engineRequest.Abort();
        s.engineRequest.Wait(std::chrono::seconds(5));
        s.engineRequest = citadel::http::HttpRequest();
    }
    if (s.engineHooked) {
        if (auto* loop = GameLoop::Instance()) loop->RemoveUpdate(&DownLoadFile::_OnEngineRequestUpdate);
        s.engineHooked = false;
    }
    // A pending callback is dropped without being called.
    s.onCom = nullptr;
    totalSize = 0;
    curDownSize = 0;
    downStatus = STATUS_IDLE;
    decompressSize = 0;
    compressFileSize = 0;
    SetDownError({});
    SetCurCompressFilePath({});
    SetDecompressError({});
    // Locked only after the setters above, which take the same non-recursive mutex themselves.
    std::lock_guard text(s.textMutex);
    s.curDownUrl.clear();
    s.curSavePath.clear();
}

}  // namespace GameFramework

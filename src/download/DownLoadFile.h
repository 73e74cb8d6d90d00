// The scripts' façade for single-file downloads and archive unpacking. Its
// state is static and polled by the scripts every frame; the work runs on
// the single-file download thread (WebLoader steps), the HTTP worker
// (WebClientLoader and the engine request) and the unpack thread. Those
// threads only store into the status fields below, which are atomic or
// guarded by their own lock; none of them calls a script.
//
// The unpack thread's progress and failure reach the status fields through
// engine BackgroundWork, on the main thread at the start of a frame (in a
// deterministic run, at the frame fixed by the archive's size); only the
// retries of a failed unpacker write them directly.
//
// Sizes and progress are 64-bit throughout, so files beyond 2 GiB never
// wrap.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "download/RarCompress.h"
#include "download/WebClientLoader.h"
#include "download/WebLoader.h"
#include "platform/engine/Callback.h"

namespace GameFramework {

class DownLoadFile {
public:
    // downStatus values.
    static constexpr int STATUS_IDLE = 0;
    static constexpr int STATUS_STARTED = 1;
    static constexpr int STATUS_FINISHED = 2;
    static constexpr int STATUS_ENDED = 3;   // ended without success (WebLoader failures end here)
    static constexpr int STATUS_FAILED = 4;  // a WebClientLoader failure

    // Starts a WebLoader download (run by the download thread); false when
    // one is current. `sleep`: ms between steps.
    static bool DownLoad(const std::string& url, const std::string& path, int sleep);
    // Starts a WebClientLoader download; false when one is current.
    static bool DownLoadEx(const std::string& url, const std::string& path, int sleep);
    static void StartDownThreader();
    static void StopDownThreader();
    // Ends the current downloads (their transfers stop before this returns)
    // and resets the status.
    static void Stop();
    static void Pause(bool flag);
    static std::string CurDownUrl();
    static std::string CurSavePath();
    // The local cache address of the content constants (AssetConst).
    static std::string GetLocalAssetPath();

    using EngineRequestCallback = citadel::Callback<bool, std::string>;
    // A plain GET of `url` straight into `path`, watched once a frame from
    // the per-frame hub (GameLoop) for stalls of more than Time_Out seconds
    // of frame time. false when one runs.
    static bool EngineRequestDownload(const std::string& url, const std::string& path, EngineRequestCallback onCom,
                                      bool removeFileOnAbort);

    // Unpacking: 0 started, 1 an unpacker is current, 2 the archive is at
    // most `minLength` bytes (a missing one counts as 0).
    static int StartDecompress(const std::string& path, const std::string& toPath, int sleep, std::int64_t minLength,
                               bool isOverWrite);
    static int StartDecompressEx(const std::string& path, const std::string& toPath, int sleep,
                                 std::int64_t minLength, bool isOverWrite);
    static void StartDecompressThreader();
    static void StopDecompressThreader();
    // Ends the running unpacking (waits until it has stopped writing) and
    // forgets the unpacker; a new one may then start.
    static void StopDecompress();

    // Status fields, readable and writable by the scripts.
    static inline std::atomic<std::int64_t> totalSize{0};
    static inline std::atomic<std::int64_t> curDownSize{0};
    static inline std::atomic<int> downStatus{0};
    static inline std::atomic<int> Time_Out{8};
    static std::string downError();
    static void SetDownError(const std::string& text);

    static inline std::atomic<std::int64_t> decompressSize{0};
    static inline std::atomic<std::int64_t> compressFileSize{0};
    static std::string curCompressFilePath();
    static void SetCurCompressFilePath(const std::string& text);
    static std::string decompressError();
    static void SetDecompressError(const std::string& text);

    // The loaders' callbacks.
    static void _OnComplete(bool finish);
    static void _OnError(std::string error);
    static void SetProgressPercent(std::int64_t processSize, std::int64_t fileSize);

    // For tests and the restart: stops every thread and forgets all state.
    static void Reset();

private:
    static void _DownLoadRun();
    static void _Decompress();
    static void _DecompressProgress(std::int64_t processSize, std::int64_t fileSize);
    static int CheckDecompress(const std::string& path, std::int64_t minLength);
    // `handOver`: a thread takes the unpacker up now.
    static void StoreDecompress(const std::string& path, const std::string& toPath, int sleep, bool isOverWrite,
                                bool handOver);
    static void _OnEngineRequestUpdate(float dt);
};

}  // namespace GameFramework

// Many downloads at once for the scripts, each an id and each run by its
// own multi-connection downloader. The downloaders report on their own
// thread; those reports are parked in maps under one lock and handed to the
// scripts' callbacks in `Update`, on the main thread, after the lock is
// released - so a callback may start, stop, pause or resume downloads.
// Scripts see at most one progress report per download per frame (the
// latest), and the completion once, on the frame after the download ended.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/Callback.h"
#include "platform/http/DownloadSettings.h"
#include "platform/http/SegmentedDownload.h"

namespace GameFramework {

class MultiDownloader {
public:
    // (id, error text; empty for success).
    using CompleteCallback = citadel::Callback<int, std::string>;
    // (id, bytes received, total bytes, bytes per second).
    using ProgressCallback = citadel::Callback<int, std::int64_t, std::int64_t, double>;
    using Settings = citadel::http::DownloadSettings;

    // Registers Update with the per-frame hub (GameLoop, made when
    // missing); call once before the first download (later calls do nothing).
    static void Init();
    // Starts `url` into `savePath` with `cfg` (Default_Cfg when none) and
    // returns its id at once. Ids start at 0 and are never reused.
    static int Download(const std::string& url, const std::string& savePath, CompleteCallback onCom,
                        std::shared_ptr<Settings> cfg = nullptr);
    // The running downloader of `id`, or none.
    static std::shared_ptr<citadel::http::SegmentedDownload> GetDownloader(int id);
    // false when `id` is not running.
    static bool AddDownloadProgress(int id, ProgressCallback onProgress);
    static bool Stop(int id);
    static bool Pause(int id);
    static bool Resume(int id);

    // Per-frame hand-over to the scripts (main thread).
    static void Update();

    static std::shared_ptr<Settings> Default_Cfg();

    // For tests: forgets every download and callback, unhooks Update and
    // restarts the ids at 0.
    static void Reset();

private:
    static void _FrameUpdate(float deltaTime);
    static void _OnCompleted(int id, const std::optional<std::string>& error);
    static void _OnProgress(int id, const citadel::http::DownloadProgress& progress);
};

}  // namespace GameFramework

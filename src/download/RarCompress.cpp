/*
 * Unpacks one archive, at most once per object, while other threads may stop it or wait for it.
 * DeCompress passes the gate, lets ExtractAll do the work and feeds progress through Report; Stop
 * only raises a flag that the extraction polls, so a caller that needs the writing to be over
 * calls WaitIdle after it.
 */
#include "download/RarCompress.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/archive/Extract.h"
#include "platform/engine/StorageLimits.h"

namespace GameFramework {

void RarCompress::Report(std::int64_t done, std::int64_t total) {
    ProgressCallback progress;
    {
        std::lock_guard lock(_mutex);
        if (_isStop) _progresAction = nullptr;
        // Copied under the lock and called after it, so the callback does not run with the mutex
        // held.
        progress = _progresAction;
    }
    progress(done, total);
}

void RarCompress::DeCompress(const std::string& upkfilepath, const std::string& outputpath,
                             ProgressCallback progress, int sleep, bool isOverWrite) {
    {
        std::lock_guard lock(_mutex);
        if (_isDone || _failed || _isStop || _running) return;
        _running = true;
        _progresAction = std::move(progress);
    }
    // Clears the running mark and wakes WaitIdle on every exit, exceptions included. It is created
    // after the gate, so a refused second caller cannot clear the mark of the active run.
    struct Idle {
        RarCompress& self;
        ~Idle() {
            {
                std::lock_guard lock(self._mutex);
                self._running = false;
                self._progresAction = nullptr;
            }
            self._idle.notify_all();
        }
    } idle{*this};

    curSize = 0;
    citadel::archive::ExtractOptions options;
    options.overwrite = isOverWrite;
    options.maxTotalBytes = citadel::engine::StorageLimits::UnpackMaxBytes();
    options.maxRatio = citadel::engine::StorageLimits::UnpackMaxRatio();
    options.keepFreeBytes = citadel::engine::StorageLimits::FreeSpaceReserve();
    options.shouldStop = [this] { return _isStop.load(); };
    options.onEntry = [&](const citadel::archive::ArchiveEntry& entry, std::int64_t consumed, std::int64_t total) {
        maxSize = total;
        if (entry.kind == citadel::archive::ArchiveEntry::Kind::File && sleep > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(sleep));
        }
        // Until the last entry is written the report stays below the total,
        // which is how the scripts see the end.
        curSize = std::clamp<std::int64_t>(consumed, 0, std::max<std::int64_t>(0, total - 1));
        // With a total of 1000, consuming all 1000 reports 999 here; only the call after
        // ExtractAll reports 1000.
        Report(curSize, total);
    };
    try {
        const auto result = citadel::archive::ExtractAll(upkfilepath, outputpath, options);
        // A stopped run is not marked done, yet cannot be repeated because _isStop stays set.
        if (result.stopped) return;
    } catch (...) {
        _failed = true;
        throw;
    }
    Report(maxSize, maxSize);
    _isDone = true;
}

void RarCompress::Stop() { _isStop = true; }

void RarCompress::WaitIdle() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return !_running; });
}

}  // namespace GameFramework

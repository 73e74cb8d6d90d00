// One unpacking of a downloaded archive (zip, rar, 7z, recognised from the
// content) into a folder, done once. Entry paths follow the archive layer's
// rules: nothing is ever written outside the target. A failed unpacker
// stays failed (running it again does nothing), `Stop` ends a running
// unpacking at the next data block, and one unpacker never runs on two
// threads at once: a second caller returns at once. An unpacking stays under
// the storage limits (total size, expansion ratio, free-space reserve); one
// that would pass them fails, and what it wrote is removed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/engine/Callback.h"

namespace GameFramework {

class RarCompress {
public:
    // (bytes done, total bytes): a running measure of the archive bytes
    // behind the entries written, then (archive length, archive length).
    using ProgressCallback = citadel::Callback<std::int64_t, std::int64_t>;

    // Unpacks `upkfilepath` into `outputpath`, sleeping `sleep` ms after
    // each written file and replacing existing files when `isOverWrite`.
    // Throws citadel::archive::ArchiveError on a damaged archive, a refused
    // entry or a write failure (the unpacker is then failed). Returns at
    // once when done, failed, stopped or already running elsewhere.
    void DeCompress(const std::string& upkfilepath, const std::string& outputpath, ProgressCallback progress,
                    int sleep, bool isOverWrite);
    // Ends a running unpacking soon and silences its progress.
    void Stop();
    // Blocks until no thread runs DeCompress on this unpacker.
    void WaitIdle();

    std::atomic<std::int64_t> maxSize{0};
    std::atomic<std::int64_t> curSize{0};
    bool isDone() const { return _isDone.load(); }
    bool hasFailed() const { return _failed.load(); }
    bool isStopped() const { return _isStop.load(); }

private:
    void Report(std::int64_t done, std::int64_t total);

    std::atomic<bool> _isStop{false};
    std::atomic<bool> _isDone{false};
    std::atomic<bool> _failed{false};
    std::mutex _mutex;  // guards the progress callback and `_running`
    std::condition_variable _idle;
    bool _running = false;
    ProgressCallback _progresAction;
};

}  // namespace GameFramework

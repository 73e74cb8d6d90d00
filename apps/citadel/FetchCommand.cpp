// "citadel fetch": downloads a list of addresses with the multi-connection
// downloader, several files at a time, the way a content update does. A
// line of the list is an address (saved under --out by the last part of
// its path) or an address and a target path. Downloads resume: a run that
// was stopped or killed leaves each unfinished file's saved progress, and
// the next run for the same list fetches only what is missing. On a
// terminal a progress line is kept up to date; otherwise only failures are
// printed. The exit status is 0 when every file arrived, 1 when any failed
// (each failed address is named), 2 for a list that cannot be read.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Command.h"
#include "platform/http/DownloadSettings.h"
#include "platform/http/HttpClient.h"
#include "platform/http/SegmentedDownload.h"

namespace citadel::app {
namespace {

namespace fs = std::filesystem;

struct FetchOptions {
    std::string list;
    std::string out = ".";
    std::optional<std::int64_t> parallel;
    std::optional<std::int64_t> connections;
    std::optional<std::int64_t> maxBytesPerSecond;
};

struct Item {
    std::string url;
    std::string path;
};

// The file name an address is saved under: the last part of its path,
// without query or fragment.
std::string NameOf(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto scheme = path.find("://");
    if (scheme != std::string::npos) {
        const auto slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return name.empty() ? "index.html" : name;
}

std::optional<std::vector<Item>> ReadList(const FetchOptions& o) {
    std::ifstream in(o.list);
    if (!in) return std::nullopt;
    // Absolute once here, so no download looks up the working folder again.
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    auto absolute = [&](const fs::path& p) { return p.is_absolute() || ec ? p : here / p; };
    const fs::path out = absolute(o.out);
    std::vector<Item> items;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Item item;
        if (!(words >> item.url) || item.url.front() == '#') continue;
        item.path = (words >> item.path) ? absolute(item.path).string() : (out / NameOf(item.url)).string();
        items.push_back(std::move(item));
    }
    return items;
}

// The batch: which file starts next and what the finished ones reported.
// A finished download starts the next file from its completion handler, on
// the downloader's thread, so the connection it leaves is reused at once;
// the main thread only waits and draws the progress line.
class Batch {
public:
    Batch(const std::vector<Item>& items, std::shared_ptr<http::DownloadSettings> settings)
        : _items(items), _settings(std::move(settings)) {}

    // Starts the first `count` files; each end starts one more.
    void Begin(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) StartNext();
    }

    // Waits up to `wait` for the batch to end; true when it has.
    bool WaitFor(std::chrono::milliseconds wait) {
        std::unique_lock held(_lock);
        return _changed.wait_for(held, wait, [this] { return _finished == _items.size(); });
    }

    std::size_t Finished() {
        const std::lock_guard held(_lock);
        return _finished;
    }

    std::int64_t BytesSoFar() {
        std::vector<std::shared_ptr<http::SegmentedDownload>> downloads;
        {
            const std::lock_guard held(_lock);
            downloads = _downloads;
        }
        std::int64_t bytes = 0;
        for (const auto& d : downloads) bytes += d->Progress().received;
        return bytes;
    }

    std::vector<std::pair<std::string, std::string>> Failures() {
        const std::lock_guard held(_lock);
        return _failures;
    }

private:
    void StartNext() {
        std::shared_ptr<http::SegmentedDownload> download;
        const Item* item = nullptr;
        {
            const std::lock_guard held(_lock);
            if (_next == _items.size()) return;
            item = &_items[_next++];
            download = http::SegmentedDownload::Create(*_settings);
            _downloads.push_back(download);
        }
        download->AddCompletedHandler([this, url = item->url](const std::optional<std::string>& error) {
            StartNext();
            // The last use of this batch: once the count is in, the waiting
            // thread may end it. Only the last file wakes it (the progress
            // line has its own pace), not each of hundreds of files.
            const std::lock_guard held(_lock);
            if (error) _failures.emplace_back(url, *error);
            if (++_finished == _items.size()) _changed.notify_all();
        });
        download->Start(item->url, item->path);
    }

    const std::vector<Item>& _items;
    std::shared_ptr<http::DownloadSettings> _settings;
    std::mutex _lock;
    std::condition_variable _changed;
    std::size_t _next = 0;
    std::size_t _finished = 0;
    std::vector<std::shared_ptr<http::SegmentedDownload>> _downloads;
    std::vector<std::pair<std::string, std::string>> _failures;  // address, reason
};

class ProgressLine {
public:
    explicit ProgressLine(std::size_t files) : _files(files), _shown(isatty(STDERR_FILENO) != 0) {}

    void Show(std::size_t finished, std::int64_t bytes) {
        if (!_shown) return;
        const double seconds = std::chrono::duration<double>(Clock::now() - _begin).count();
        const double mib = static_cast<double>(bytes) / (1 << 20);
        std::fprintf(stderr, "\r%zu/%zu files, %.1f MiB, %.1f MiB/s   ", finished, _files, mib,
                     seconds > 0 ? mib / seconds : 0.0);
        std::fflush(stderr);
    }
    void End() {
        if (_shown) std::fprintf(stderr, "\n");
    }
    bool Shown() const { return _shown; }

private:
    using Clock = std::chrono::steady_clock;
    std::size_t _files;
    bool _shown;
    Clock::time_point _begin = Clock::now();
};

std::shared_ptr<http::DownloadSettings> SettingsFor(const FetchOptions& o) {
    auto settings = std::make_shared<http::DownloadSettings>();
    const int connections = static_cast<int>(std::clamp<std::int64_t>(o.connections.value_or(1), 1, 64));
    settings->ChunkCount = connections;
    settings->ParallelDownload = connections > 1;
    settings->RequestConfiguration.KeepAlive = true;
    // A missing file or a refusing server should end the run, not retry forever.
    settings->MaxTryAgainOnFailover = 3;
    if (o.maxBytesPerSecond && *o.maxBytesPerSecond > 0) settings->MaximumBytesPerSecond = *o.maxBytesPerSecond;
    return settings;
}

int Fetch(const FetchOptions& o) {
    const auto items = ReadList(o);
    if (!items) {
        std::fprintf(stderr, "citadel fetch: cannot read the list %s\n", o.list.c_str());
        return 2;
    }
    const std::size_t parallel = static_cast<std::size_t>(std::clamp<std::int64_t>(o.parallel.value_or(16), 1, 256));
    ProgressLine progress(items->size());
    // The HTTP client runs at most `parallel` transfers (of each file's
    // connections) at once; as many more files are opened and queued
    // behind them, so a connection that frees goes straight to the next
    // file on the HTTP thread, without waiting for this batch's thread to
    // start another.
    const auto connections = std::clamp<std::int64_t>(o.connections.value_or(1), 1, 64);
    http::HttpClient::Shared().SetMaxConnections(static_cast<int>(static_cast<std::int64_t>(parallel) * connections));
    Batch batch(*items, SettingsFor(o));
    batch.Begin(2 * parallel);
    // Wakes when the batch ends, and a few times a second for the progress line.
    while (!batch.WaitFor(std::chrono::milliseconds(200)))
        if (progress.Shown()) progress.Show(batch.Finished(), batch.BytesSoFar());
    if (progress.Shown()) progress.Show(items->size(), batch.BytesSoFar());
    progress.End();
    for (const auto& [url, reason] : batch.Failures())
        std::fprintf(stderr, "failed: %s: %s\n", url.c_str(), reason.c_str());
    return batch.Failures().empty() ? 0 : 1;
}

void RegisterFetchCommand(Command& root) {
    auto o = std::make_shared<FetchOptions>();
    auto& fetch = root.Subcommand("fetch", "Downloads a list of addresses, several at a time, resuming unfinished files");
    fetch.Positional("list", o->list,
                     "List file: one address per line, optionally followed by its target path", true);
    fetch.Option("-o,--out", o->out, "Folder for addresses listed without a target path (default: .)");
    fetch.Option("--parallel", o->parallel, "Files fetched at the same time (default 16)");
    fetch.Option("--connections", o->connections, "Connections per file, each fetching a part (default 1)");
    fetch.Option("--max-rate", o->maxBytesPerSecond, "Bytes per second at most, per file");
    fetch.Action([o] { return Fetch(*o); });
}

const CommandRegistration kRegistration{RegisterFetchCommand};

}  // namespace
}  // namespace citadel::app

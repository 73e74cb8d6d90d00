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
    std::vector<Item> items;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Item item;
        if (!(words >> item.url) || item.url.front() == '#') continue;
        if (!(words >> item.path)) item.path = (fs::path(o.out) / NameOf(item.url)).string();
        items.push_back(std::move(item));
    }
    return items;
}

// What the downloads report, from the downloader thread.
struct Board {
    std::mutex lock;
    std::condition_variable changed;
    std::size_t running = 0;
    std::size_t finished = 0;
    std::vector<std::pair<std::string, std::string>> failures;  // address, reason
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
    const auto settings = SettingsFor(o);
    const std::size_t parallel = static_cast<std::size_t>(std::clamp<std::int64_t>(o.parallel.value_or(16), 1, 256));
    auto board = std::make_shared<Board>();
    std::vector<std::shared_ptr<http::SegmentedDownload>> downloads;
    ProgressLine progress(items->size());
    auto bytesSoFar = [&] {
        std::int64_t bytes = 0;
        for (const auto& d : downloads) bytes += d->Progress().received;
        return bytes;
    };

    std::unique_lock held(board->lock);
    // Wakes at each completion and a few times a second for the progress
    // line (drawn without the lock: reading progress takes each download's).
    auto waitAndShow = [&] {
        board->changed.wait_for(held, std::chrono::milliseconds(200));
        const std::size_t finished = board->finished;
        held.unlock();
        progress.Show(finished, bytesSoFar());
        held.lock();
    };
    for (const Item& item : *items) {
        while (board->running >= parallel) waitAndShow();
        std::error_code ignored;
        const fs::path parent = fs::path(item.path).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ignored);
        auto download = http::SegmentedDownload::Create(*settings);
        download->AddCompletedHandler([board, url = item.url](const std::optional<std::string>& error) {
            const std::lock_guard lock(board->lock);
            --board->running;
            ++board->finished;
            if (error) board->failures.emplace_back(url, *error);
            board->changed.notify_all();
        });
        ++board->running;
        downloads.push_back(download);
        held.unlock();
        download->Start(item.url, item.path);
        held.lock();
    }
    while (board->running > 0) waitAndShow();
    const auto failures = board->failures;
    held.unlock();
    progress.Show(items->size(), bytesSoFar());
    progress.End();
    for (const auto& [url, reason] : failures) std::fprintf(stderr, "failed: %s: %s\n", url.c_str(), reason.c_str());
    return failures.empty() ? 0 : 1;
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

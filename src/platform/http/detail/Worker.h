// The worker thread behind HttpClient and the libcurl multi handle only it
// touches. Other threads talk to it through `Submit`, `RequestAbort` and
// `SetHostLimit`, which queue a command and wake the thread.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <variant>

#include "platform/engine/LockedQueue.h"
#include "platform/http/detail/RequestState.h"

namespace citadel::http::detail {

class Worker : public std::enable_shared_from_this<Worker> {
public:
    Worker();
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void Launch();
    // Ends every transfer (as aborted) and joins the thread.
    void Shutdown();

    void Submit(std::shared_ptr<RequestState> state);
    void RequestAbort(const std::shared_ptr<RequestState>& state);
    void RequestUnpause(const std::shared_ptr<RequestState>& state);
    void SetHostLimit(int limit);
    void SetTotalLimit(int limit);
    std::size_t ActiveCount() const { return _activeCount.load(); }

    // Claims the target file of a file sink: Truncate and Append writers
    // are exclusive, AtOffset writers share the file with each other.
    bool ClaimFile(const std::string& key, bool exclusive);
    void ReleaseFile(const std::string& key, bool exclusive);

private:
    struct Add { std::shared_ptr<RequestState> state; };
    struct Cancel { std::shared_ptr<RequestState> state; };
    struct Limit {
        int value;
        bool total = false;  // over all servers, else per server
    };
    struct Unpause { std::shared_ptr<RequestState> state; };
    using Command = std::variant<Add, Cancel, Limit, Unpause>;

    void Push(Command command);
    void Run();
    void Apply(Command& command);
    void Begin(const std::shared_ptr<RequestState>& state);
    void Finish(CURL* easy, int code);
    void FinishState(const std::shared_ptr<RequestState>& state, ErrorKind kind, std::string error);
    void CheckStalls();

    void* _multi = nullptr;
    std::thread _thread;
    std::atomic<bool> _stopping{false};
    engine::LockedQueue<Command> _commands;
    std::map<CURL*, std::shared_ptr<RequestState>> _active;
    std::atomic<std::size_t> _activeCount{0};

    std::mutex _filesMutex;
    std::map<std::string, int> _files;  // key -> writers; -1 for an exclusive one
};

}  // namespace citadel::http::detail

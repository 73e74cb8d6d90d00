// The HTTP worker: one thread pumps every transfer of the client through a
// single libcurl multi handle. Callers on any thread start transfers and
// poll their handles; starts, aborts and setting changes reach the worker
// through a locked command queue and wake it, and the worker publishes each
// transfer's progress and end through the transfer's own locked state.
// No callback of the caller ever runs on the worker thread.
//
// HTTPS peers are verified against the system's certificate store; there is
// no switch to turn that off.
#pragma once

#include <memory>

#include "platform/http/HttpRequest.h"

namespace citadel::http {

namespace detail {
class Worker;
}

class HttpClient {
public:
    // Starts the worker thread.
    HttpClient();
    // Aborts every transfer still running, waits until none writes any more,
    // and stops the worker.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The process-wide client, made on first use and kept for the process.
    static HttpClient& Shared();

    // Starts a transfer. Never throws and never returns a default handle:
    // a request that cannot start (empty URL, a target file that cannot be
    // opened, or one another running transfer writes with Truncate/Append)
    // comes back already failed with its reason. A file sink's file (and its
    // missing folders) is opened here, on the calling thread.
    HttpRequest Start(const RequestOptions& options);

    // Most simultaneous connections to one server (host and port); requests
    // beyond it wait their turn. Values below 1 give 1. Applies to transfers
    // started afterwards.
    void SetMaxConnectionsPerHost(int limit);
    // Most simultaneous connections over all servers, the same way.
    void SetMaxConnections(int limit);

    // Transfers currently running or waiting to run.
    std::size_t ActiveCount() const;

private:
    std::shared_ptr<detail::Worker> _worker;
};

}  // namespace citadel::http

// A real content server for tests, demos and benchmarks: Debian's nginx on
// 127.0.0.1 and a free port, serving the files of one folder, with a
// configuration generated into a scratch folder of its own. The constructor
// starts it in the foreground (no daemon, so the process is ours) and waits
// until it accepts connections; the destructor stops it and waits for it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace citadel::testing {

class NginxServer {
public:
    // Whether an nginx binary is installed.
    static bool Available();

    // Serves `root` at "/". Check `Running()`: false when nginx could not
    // start (its error log is in `Error()`). With `logRequests`, every
    // answered request is kept for `Requests()`.
    explicit NginxServer(const std::filesystem::path& root, bool logRequests = false);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool Running() const { return _pid > 0; }
    std::uint16_t Port() const { return _port; }
    // "http://127.0.0.1:<port>/<path>"; `path` with or without its '/'.
    std::string Url(const std::string& path) const;
    std::string Error() const;
    // One line "<status> <path>" per answered request, in order ("" unless
    // the server logs requests).
    std::string Requests() const;

    void Stop();

private:
    TempDir _scratch;
    std::uint16_t _port = 0;
    pid_t _pid = -1;
};

}  // namespace citadel::testing

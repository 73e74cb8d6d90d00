/*
 * Runs an nginx process over a folder and stops it again. The constructor picks a free loopback
 * port, writes a configuration for it into the scratch folder, spawns the binary and polls until a
 * connection succeeds, repeating with a new port on failure. `_pid` carries the outcome: positive
 * while a server is held, -1 otherwise. The logs live in the scratch folder, so they can still be
 * read after the server has stopped.
 */
#include "support/NginxServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace citadel::testing {
namespace {

const char* const kBinary = "/usr/sbin/nginx";

// A port the kernel just handed out and that nobody holds now.
std::uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    // `sin_port` stays 0, which asks the kernel to choose the port; getsockname then reads back
    // which one it took.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

bool Accepts(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// The root is made absolute because nginx would resolve a relative one against its prefix, not the
// caller's working directory.
std::string Config(const std::filesystem::path& scratch, const std::filesystem::path& root, std::uint16_t port,
                   bool logRequests) {
    const std::string s = scratch.string();
    std::ostringstream c;
    // With no daemon and no master process the spawned pid is the server itself, so signals and
    // waitpid act on it directly.
    c << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
      << "error_log " << s << "/error.log warn;\npid " << s << "/nginx.pid;\n"
      << "events { worker_connections 2048; }\n"
      << "http {\n"
      << (logRequests ? "  log_format requests '$status $uri';\n  access_log " + s + "/access.log requests;\n"
                      : std::string("  access_log off;\n"))
      << "  sendfile on;\n  tcp_nopush on;\n  keepalive_requests 100000;\n"
      << "  default_type application/octet-stream;\n"
      << "  client_body_temp_path " << s << "/body;\n  proxy_temp_path " << s << "/proxy;\n"
      << "  fastcgi_temp_path " << s << "/fastcgi;\n  uwsgi_temp_path " << s << "/uwsgi;\n"
      << "  scgi_temp_path " << s << "/scgi;\n"
      << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << std::filesystem::absolute(root).string()
      << ";\n    location / { }\n  }\n}\n";
    return c.str();
}

}  // namespace

bool NginxServer::Available() { return ::access(kBinary, X_OK) == 0; }

NginxServer::NginxServer(const std::filesystem::path& root, bool logRequests) {
    if (!Available()) return;
    // A port can be taken between the probe and nginx's bind: try a few.
    for (int attempt = 0; attempt < 5 && _pid < 0; ++attempt) {
        _port = FreePort();
        if (_port == 0) continue;
        const std::string conf = _scratch.Write("nginx.conf", Config(_scratch.path(), root, _port, logRequests));
        const std::string prefix = _scratch.str() + "/";
        // `-e` sends errors from before the configuration is read to the same log that `Error()`
        // returns.
        std::vector<std::string> args = {kBinary, "-q", "-p", prefix, "-e", prefix + "error.log", "-c", conf};
        std::vector<char*> argv;
        // The pointers lead into the strings of `args`, which must stay unchanged until the spawn.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, kBinary, nullptr, nullptr, argv.data(), environ) != 0) continue;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool up = false;
        while (!up && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // waitpid returns 0 while the child runs, so a match means it has exited and the rest
            // of the 10 seconds need not be waited out.
            if (::waitpid(pid, &status, WNOHANG) == pid) break;  // it gave up (port taken, bad config)
            up = Accepts(_port);
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (up) {
            _pid = pid;
        } else {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
}

NginxServer::~NginxServer() { Stop(); }

void NginxServer::Stop() {
    // A second call, or one after a failed start, ends here; kill with -1 would signal every
    // process it may reach.
    if (_pid <= 0) return;
    ::kill(_pid, SIGTERM);
    int status = 0;
    // 500 polls 10 ms apart give SIGTERM about 5 seconds to work before SIGKILL.
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(_pid, SIGKILL);
    ::waitpid(_pid, &status, 0);
    _pid = -1;
}

std::string NginxServer::Url(const std::string& path) const {
    // `rfind('/', 0)` tests only the start of the path, so "a/b" and "/a/b" give the same URL.
    return "http://127.0.0.1:" + std::to_string(_port) + (path.rfind('/', 0) == 0 ? "" : "/") + path;
}

std::string NginxServer::Error() const { return _scratch.Read("error.log"); }

std::string NginxServer::Requests() const { return _scratch.Read("access.log"); }

}  // namespace citadel::testing

// The installed "citadel": a small front that starts as fast as a download
// tool does. Loading the full client maps some eighty shared libraries
// (drawing, audio, scripting, archives, text shaping) before main runs,
// which costs more than a small fetch itself. So the front links only what
// "citadel fetch" needs (the HTTP layer and the command-line parser) and
// runs fetch in this process; every other command line, bare "citadel" and
// top-level help included, goes to the full client beside it by exec. The
// exec keeps the process id, the arguments (argv[0] too), the environment,
// the standard streams and the signal dispositions, so callers see one
// process either way.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "CommandLine.h"

namespace {

constexpr const char* kClientName = "citadel-client";

// The client sits in the folder of this executable as the kernel found it
// (links resolved), never wherever PATH or the working folder leads; empty
// when that folder cannot be read.
std::string ClientPath() {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof self - 1) return {};  // none, or cut short
    const std::string_view path(self, static_cast<std::size_t>(length));
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return std::string(path.substr(0, slash + 1)) + kClientName;
}

// Returns only when the client cannot be started, with the shell's codes:
// 127 when it is missing, 126 when it is there but cannot run.
int RunClient(char** argv) {
    const std::string client = ClientPath();
    if (client.empty()) {
        std::fprintf(stderr, "citadel: cannot start the client %s: the folder of this executable is unknown\n",
                     kClientName);
        return 127;
    }
    ::execv(client.c_str(), argv);
    const int error = errno;
    std::fprintf(stderr, "citadel: cannot start the client %s: %s\n", client.c_str(), std::strerror(error));
    return error == ENOENT ? 127 : 126;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "fetch") return citadel::app::RunCommandLine(argc, argv);
    return RunClient(argv);
}

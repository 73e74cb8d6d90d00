/*
 * Starts a child process with its standard input and output tied to two pipes, trades data with it
 * under a deadline and collects its exit status. RunProgram sets the order: create the pipes,
 * spawn, close the child's ends in the parent, exchange data, then reap. The pipe ends double as
 * loop state, since a descriptor of -1 means that direction is finished. Failures come back in
 * ProgramResult, whose exitCode starts at -1 and keeps that value on each early return.
 */
#include "platform/voice/ChildProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sstream>

extern char** environ;

namespace citadel::voice {
namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        // O_CLOEXEC keeps these descriptors out of programs spawned elsewhere in the process; the
        // dup2 copies made in Spawn lose the flag and so reach the child.
        if (pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool Ok() const { return read >= 0 && write >= 0; }
    void CloseRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void CloseWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

std::optional<pid_t> Spawn(const std::vector<std::string>& argv, Pipe& in, Pipe& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The child gets nothing else of ours: no sockets, no database files.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return std::nullopt;
    return pid;
}

// Feeds the input and drains the output until both ends close or the
// deadline passes. Returns false on the time-out.
bool Exchange(const ProgramRun& run, Pipe& in, Pipe& out, std::string& output) {
    auto deadline = std::chrono::steady_clock::now() + run.timeout;
    std::size_t written = 0;
    if (run.input.empty()) in.CloseWrite();
    fcntl(in.write, F_SETFL, O_NONBLOCK);
    char buffer[16384];
    while (out.read >= 0) {
        // Recomputed each round so that the time-out bounds the whole exchange, not a single wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fds[2] = {{out.read, POLLIN, 0}, {in.write, POLLOUT, 0}};
        int count = in.write >= 0 ? 2 : 1;
        if (::poll(fds, static_cast<nfds_t>(count), static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = ::write(in.write, run.input.data() + written, run.input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // EAGAIN only means the pipe is full. After an error such as EPIPE the rest of the
            // input is given up, yet the child's output is still collected.
            if (n < 0 && errno != EAGAIN) written = run.input.size();
            if (written >= run.input.size()) in.CloseWrite();
        }
        // A hang-up counts as readable because data may still sit in the pipe; read returns 0 once
        // it is empty, which closes the end and stops the loop.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::read(out.read, buffer, sizeof buffer);
            if (n <= 0) {
                out.CloseRead();
            } else if (output.size() < run.maxOutput) {
                // Past maxOutput the bytes are read but dropped, so the child does not block on a
                // full pipe. With room for 100 bytes left, a read of 16384 appends 100.
                output.append(buffer, std::min(static_cast<std::size_t>(n), run.maxOutput - output.size()));
            }
        }
    }
    return true;
}

// A child that closes its input early must not kill the process through
// SIGPIPE; the failed write is reported by its error code instead.
void IgnoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

int WaitExit(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        ::usleep(2000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProgramResult RunProgram(const ProgramRun& run) {
    ProgramResult result;
    if (run.argv.empty()) return result;
    Pipe in;
    Pipe out;
    if (!in.Ok() || !out.Ok()) return result;
    auto started = std::chrono::steady_clock::now();
    auto pid = Spawn(run.argv, in, out);
    if (!pid) return result;
    // If the parent kept out.write open, read would not report end of file and Exchange would run
    // until its time-out.
    in.CloseRead();
    out.CloseWrite();
    IgnoreBrokenPipes();
    bool finished = Exchange(run, in, out, result.output);
    if (!finished) {
        ::kill(*pid, SIGKILL);
        result.timedOut = true;
    }
    // A child can close its output and keep running, so it has until 500 ms past the time-out,
    // counted from the start: 10.5 s with the default 10 s.
    result.exitCode = WaitExit(*pid, started + run.timeout + std::chrono::milliseconds(500));
    if (result.timedOut) result.exitCode = -1;
    return result;
}

ProgramResult RunProgram(std::vector<std::string> argv, std::string input) {
    ProgramRun run;
    run.argv = std::move(argv);
    run.input = std::move(input);
    return RunProgram(run);
}

bool ProgramExists(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

}  // namespace citadel::voice

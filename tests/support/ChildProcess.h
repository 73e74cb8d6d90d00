// An executable run as a child process: its standard output and error read
// back line by line as it runs, signals sent to it, its end awaited with a
// bound. The destructor kills a child that is still running.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace citadel::testing {

class ChildProcess {
public:
    ChildProcess(const std::string& executable, std::vector<std::string> args) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        args.insert(args.begin(), executable);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&_pid, executable.c_str(), &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        _out = fds[0];
    }
    ~ChildProcess() {
        if (_pid > 0 && !_status) {
            ::kill(_pid, SIGKILL);
            int status = 0;
            ::waitpid(_pid, &status, 0);
        }
        if (_out >= 0) ::close(_out);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return _pid > 0; }

    // Reads output until a line containing `text` arrives (bounded); the
    // line, or "" when the output ended or the bound passed first.
    std::string WaitForLine(const std::string& text, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        const auto until = std::chrono::steady_clock::now() + bound;
        for (;;) {
            for (auto end = _pending.find('\n'); end != std::string::npos; end = _pending.find('\n')) {
                std::string line = _pending.substr(0, end);
                _pending.erase(0, end + 1);
                if (line.find(text) != std::string::npos) return line;
            }
            if (!ReadSome(until)) return {};
        }
    }

    void Signal(int signalNumber) const {
        if (_pid > 0) ::kill(_pid, signalNumber);
    }

    // Waits (bounded) for the child to end and reads the rest of its output.
    // The exit code, 128 + the signal number when a signal ended it, or
    // nullopt when it is still running after `bound`.
    std::optional<int> WaitForExit(std::chrono::milliseconds bound = std::chrono::seconds(30)) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!_status && _pid > 0) {
            int status = 0;
            const pid_t done = ::waitpid(_pid, &status, WNOHANG);
            if (done == _pid) _status = status;
            else if (std::chrono::steady_clock::now() >= until) return std::nullopt;
            else if (!ReadSome(std::chrono::steady_clock::now() + std::chrono::milliseconds(10)))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        while (ReadSome(std::chrono::steady_clock::now() + std::chrono::milliseconds(100))) {
        }
        if (!_status) return std::nullopt;
        return WIFEXITED(*_status) ? WEXITSTATUS(*_status) : 128 + WTERMSIG(*_status);
    }

    // Every line read so far, including the ones WaitForLine passed over.
    const std::string& Output() const { return _all; }

private:
    // Reads what is there before `until`; false at the end of the output or
    // when nothing came.
    bool ReadSome(std::chrono::steady_clock::time_point until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{_out, POLLIN, 0};
        if (_out < 0 || ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) return false;
        char chunk[4096];
        const ssize_t n = ::read(_out, chunk, sizeof chunk);
        if (n <= 0) return false;
        _pending.append(chunk, static_cast<std::size_t>(n));
        _all.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    pid_t _pid = -1;
    int _out = -1;
    std::optional<int> _status;
    std::string _pending;
    std::string _all;
};

}  // namespace citadel::testing

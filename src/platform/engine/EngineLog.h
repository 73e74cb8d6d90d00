// The engine's log: every line the engine, the framework and the scripts
// write ends here. Listeners (error capture, the console, tests) hear each
// line on the main thread only: a line written by a worker thread is queued
// and delivered by DeliverQueued(), which the frame driver calls every frame.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace citadel::engine {

enum class LogKind { Error, Assert, Warning, Log, Exception };

// "Error", "Assert", "Warning", "Log", "Exception".
std::string_view LogKindName(LogKind kind);

class EngineLog {
public:
    using Listener = std::function<void(const std::string& message,
                                        const std::string& stackTrace, LogKind kind)>;
    using ListenerId = std::uint64_t;

    // Writes one line. While disabled, lines are dropped. Thread-safe.
    static void Write(LogKind kind, std::string_view message, std::string_view stackTrace = {});
    static void Log(std::string_view message) { Write(LogKind::Log, message); }
    static void LogWarning(std::string_view message) { Write(LogKind::Warning, message); }
    static void LogError(std::string_view message) { Write(LogKind::Error, message); }
    // Writes an Exception line: the exception's message (or "unknown
    // exception"), with `where` (e.g. "Player.Update") as the stack text.
    static void LogException(const std::exception_ptr& error, std::string_view where);

    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    // Whether lines are also printed to the process's standard streams
    // (errors to stderr). On by default.
    static void SetConsoleEcho(bool echo);

    // Listeners are called on the main thread, in the order they were added.
    // A line a listener writes reaches the other listeners but never re-enters
    // a listener that is still running.
    // A listener may add or remove listeners; changes apply from the next line.
    static ListenerId AddListener(Listener listener);
    static void RemoveListener(ListenerId id);

    // Delivers lines that worker threads wrote. Main thread only.
    static void DeliverQueued();
};

}  // namespace citadel::engine

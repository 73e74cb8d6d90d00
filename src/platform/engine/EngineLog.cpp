/*
 * Sends log lines to the console and to registered listeners. Write echoes a line at once on the
 * calling thread. On the main thread it then calls the listeners directly, while lines from other
 * threads wait in a queue until DeliverQueued hands them on. The switches are atomic and a mutex
 * guards the listener list, but the record of running listeners has no lock and relies on delivery
 * staying on the main thread.
 */
#include "platform/engine/EngineLog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/engine/LockedQueue.h"
#include "platform/engine/MainThread.h"

namespace citadel::engine {
namespace {

struct QueuedLine {
    LogKind kind;
    std::string message;
    std::string stackTrace;
};

struct ListenerEntry {
    EngineLog::ListenerId id;
    EngineLog::Listener listener;
};

std::atomic<bool> g_enabled{true};
std::atomic<bool> g_echo{true};
std::mutex g_listenersMutex;
std::vector<ListenerEntry> g_listeners;
std::atomic<EngineLog::ListenerId> g_nextId{1};
LockedQueue<QueuedLine>& Queue() {
    static LockedQueue<QueuedLine> queue;
    return queue;
}

void Echo(LogKind kind, std::string_view message) {
    if (!g_echo.load(std::memory_order_relaxed)) return;
    const bool isError = kind == LogKind::Error || kind == LogKind::Exception || kind == LogKind::Assert;
    std::FILE* stream = isError ? stderr : stdout;
    // Written by length, since a string_view need not end in a terminator.
    std::fwrite(message.data(), 1, message.size(), stream);
    std::fputc('\n', stream);
    // Flushed line by line, so the text is out of the buffer even if the process dies right after.
    std::fflush(stream);
}

// The listeners running on the main thread right now, innermost last. A line
// a listener writes reaches every other listener but never re-enters one
// that is still running, so a listener that logs cannot recurse.
std::vector<EngineLog::ListenerId>& Running() {
    static std::vector<EngineLog::ListenerId> running;
    return running;
}

bool IsRunning(EngineLog::ListenerId id) {
    const auto& running = Running();
    return std::find(running.begin(), running.end(), id) != running.end();
}

// Listeners are called from a copy with the mutex released, so one may add or remove listeners
// without a deadlock. One added meanwhile first sees the next line; one removed meanwhile may
// still get this one.
void Deliver(LogKind kind, const std::string& message, const std::string& stackTrace) {
    std::vector<ListenerEntry> snapshot;
    {
        std::lock_guard lock(g_listenersMutex);
        snapshot = g_listeners;
    }
    for (const auto& entry : snapshot) {
        if (IsRunning(entry.id)) continue;
        Running().push_back(entry.id);
        // Declared outside the try block, so the id is taken off at the end of each round whether
        // the listener returned or threw.
        struct Pop {
            ~Pop() { Running().pop_back(); }
        } pop;
        try {
            entry.listener(message, stackTrace, kind);
        } catch (const std::exception& e) {
            // Goes to the console only. Through Write, the failure would be delivered to the other
            // listeners as a new line.
            Echo(LogKind::Exception, std::string("log listener failed: ") + e.what());
        } catch (...) {
            Echo(LogKind::Exception, "log listener failed");
        }
    }
}

}  // namespace

std::string_view LogKindName(LogKind kind) {
    switch (kind) {
        case LogKind::Error: return "Error";
        case LogKind::Assert: return "Assert";
        case LogKind::Warning: return "Warning";
        case LogKind::Log: return "Log";
        case LogKind::Exception: return "Exception";
    }
    return "Log";
}

void EngineLog::Write(LogKind kind, std::string_view message, std::string_view stackTrace) {
    if (!g_enabled.load(std::memory_order_relaxed)) return;
    Echo(kind, message);
    if (IsMainThread()) {
        Deliver(kind, std::string(message), std::string(stackTrace));
    } else {
        // The text is copied into strings because the caller's views may be gone by the time the
        // line is delivered.
        Queue().Push({kind, std::string(message), std::string(stackTrace)});
    }
}

// A null pointer, or something thrown that is not a std::exception, keeps the text "unknown
// exception". The place given in where travels as the stack trace.
void EngineLog::LogException(const std::exception_ptr& error, std::string_view where) {
    std::string message = "unknown exception";
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    Write(LogKind::Exception, message, where);
}

void EngineLog::SetEnabled(bool enabled) { g_enabled.store(enabled); }
bool EngineLog::IsEnabled() { return g_enabled.load(); }
void EngineLog::SetConsoleEcho(bool echo) { g_echo.store(echo); }

EngineLog::ListenerId EngineLog::AddListener(Listener listener) {
    // The counter only goes up from 1, so a removed listener's id is not handed to a later one.
    const ListenerId id = g_nextId.fetch_add(1);
    std::lock_guard lock(g_listenersMutex);
    g_listeners.push_back({id, std::move(listener)});
    return id;
}

void EngineLog::RemoveListener(ListenerId id) {
    std::lock_guard lock(g_listenersMutex);
    std::erase_if(g_listeners, [id](const ListenerEntry& e) { return e.id == id; });
}

void EngineLog::DeliverQueued() {
    // Call this on the main thread, since Running is unguarded. Lines queued before
    // SetEnabled(false) are still delivered, as only Write tests that switch.
    for (auto& line : Queue().TakeAll()) Deliver(line.kind, line.message, line.stackTrace);
}

}  // namespace citadel::engine

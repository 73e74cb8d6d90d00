// The leveled log facade framework code writes to. Each line is the local
// time as "HH:mm:ss-fff " followed by the text, handed to the engine log
// when the process-wide threshold `level` allows it. Below the threshold a
// call costs the level test only: nothing is formatted.
//
// The format variants use composite formatting with numbered placeholders
// ("{0} of {1}"); a malformed format is written as it stands.
// Callable from any thread.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include <fmt/format.h>

#include "platform/engine/EngineLog.h"

class Logger {
public:
    enum LogLevel : int { OFF = 1, FATAL = 2, ERROR = 3, INFO = 4, DEBUG = 5 };

    static constexpr std::string_view log_prefix = "HH:mm:ss-fff ";

    // The threshold: DEBUG in a debug build, INFO otherwise, until the game
    // configuration sets it.
    static std::atomic<int> level;

    static bool isDebugBuild();

    // Sets `level` when `_level` is 1 to 5; other values are ignored.
    static void SetLogLevel(int _level);

    template <class T>
    static void LogFatal(const T& obj) { Write(FATAL, citadel::engine::LogKind::Error, obj); }
    template <class T>
    static void LogError(const T& obj) { Write(ERROR, citadel::engine::LogKind::Error, obj); }
    template <class T>
    static void LogWarning(const T& obj) { Write(INFO, citadel::engine::LogKind::Warning, obj); }
    template <class T>
    static void Log(const T& obj) { Write(DEBUG, citadel::engine::LogKind::Log, obj); }

    template <class... A>
    static void LogFatal(std::string_view format, const A&... args) {
        WriteFormat(FATAL, citadel::engine::LogKind::Error, format, args...);
    }
    template <class... A>
    static void LogError(std::string_view format, const A&... args) {
        WriteFormat(ERROR, citadel::engine::LogKind::Error, format, args...);
    }
    template <class... A>
    static void LogWarning(std::string_view format, const A&... args) {
        WriteFormat(INFO, citadel::engine::LogKind::Warning, format, args...);
    }
    template <class... A>
    static void Log(std::string_view format, const A&... args) {
        WriteFormat(DEBUG, citadel::engine::LogKind::Log, format, args...);
    }

    static bool Enabled(int lineLevel) { return level.load(std::memory_order_relaxed) >= lineLevel; }

    // "HH:mm:ss-fff " of the current local time.
    static std::string TimePrefix();

    // The text form of one value as the log writes it ("True"/"False" for
    // booleans, C-locale numbers, "" for a null C string).
    template <class T>
    static std::string ToText(const T& value);

private:
    static void Emit(citadel::engine::LogKind kind, std::string_view text);
    static std::string Compose(std::string_view format, fmt::format_args args);

    template <class T>
    static void Write(int lineLevel, citadel::engine::LogKind kind, const T& obj) {
        if (!Enabled(lineLevel)) return;
        Emit(kind, ToText(obj));
    }

    template <class... A>
    static void WriteFormat(int lineLevel, citadel::engine::LogKind kind, std::string_view format,
                            const A&... args) {
        if (!Enabled(lineLevel)) return;
        if constexpr (sizeof...(A) == 0) {
            Emit(kind, format);
        } else {
            const auto texts = std::make_tuple(ToText(args)...);
            std::apply([&](const auto&... t) { Emit(kind, Compose(format, fmt::make_format_args(t...))); },
                       texts);
        }
    }
};

std::string LoggerNumberText(double value);

template <class T>
std::string Logger::ToText(const T& value) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
        return value ? "True" : "False";
    } else if constexpr (std::is_array_v<T>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        return value ? std::string(value) : std::string();
    } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_floating_point_v<D>) {
        return LoggerNumberText(static_cast<double>(value));
    } else if constexpr (std::is_enum_v<D>) {
        return std::to_string(static_cast<long long>(value));
    } else if constexpr (std::is_arithmetic_v<D>) {
        return fmt::to_string(value);
    } else {
        return fmt::to_string(value);
    }
}

/*
 * Holds the starting threshold, the time stamp and the last steps of a log line: Compose fills the
 * format, then Emit puts the time in front and hands the line to EngineLog.
 */
#include "diagnostics/Logger.h"

#include <chrono>
#include <ctime>

#include "platform/engine/Numbers.h"

#ifdef CITADEL_DEBUG_BUILD
std::atomic<int> Logger::level{Logger::DEBUG};
bool Logger::isDebugBuild() { return true; }
#else
std::atomic<int> Logger::level{Logger::INFO};
bool Logger::isDebugBuild() { return false; }
#endif

void Logger::SetLogLevel(int _level) {
    // OFF is 1 and the lowest line level, FATAL, is 2, so OFF silences the Log methods.
    if (_level >= OFF && _level <= DEBUG) level.store(_level);
}

std::string Logger::TimePrefix() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    return fmt::format("{:02}:{:02}:{:02}-{:03} ", local.tm_hour, local.tm_min, local.tm_sec, ms);
}

void Logger::Emit(citadel::engine::LogKind kind, std::string_view text) {
    std::string line = TimePrefix();
    line.append(text);
    citadel::engine::EngineLog::Write(kind, line);
}

// The arguments arrive already turned into strings, so a numeric specifier such as {0:d} throws
// inside fmt and the format is returned unfilled.
std::string Logger::Compose(std::string_view format, fmt::format_args args) {
    try {
        return fmt::vformat(format, args);
    } catch (const fmt::format_error&) {
        return std::string(format);
    }
}

std::string LoggerNumberText(double value) { return citadel::engine::FormatDouble(value); }

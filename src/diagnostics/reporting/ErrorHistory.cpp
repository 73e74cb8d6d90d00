/*
 * Turns engine log lines into history entries, dropping repeats by stack text and not by message.
 * The last stack text serves both as the repeat check and as the seed of a restarted history.
 */
#include "diagnostics/reporting/ErrorHistory.h"

namespace citadel::diagnostics {
namespace {

constexpr std::string_view kTracebackMarker = "stack traceback:";
// The marker and the one character after it (normally its line break).
constexpr std::size_t kTracebackSkip = 17;
constexpr int kRestartEvery = 9;

}  // namespace

std::string ErrorHistory::StackOf(const std::string& condition, const std::string& stackTrace) const {
    const bool substitute = _rule == TracebackRule::WhenEngineStackGiven ? !stackTrace.empty() : stackTrace.empty();
    if (!substitute) return stackTrace;
    const std::size_t marker = condition.find(kTracebackMarker);
    if (marker == std::string::npos) return stackTrace;
    const std::size_t start = marker + kTracebackSkip;
    // When the marker ends the message, start lies one past its size, where substr would throw.
    return start < condition.size() ? condition.substr(start) : std::string();
}

std::optional<std::string> ErrorHistory::Record(const std::string& condition, const std::string& stackTrace,
                                                engine::LogKind kind) {
    if (kind != engine::LogKind::Error && kind != engine::LogKind::Exception) return std::nullopt;
    std::string stack = StackOf(condition, stackTrace);
    if (stack == _lastError) return std::nullopt;
    std::string entry = condition + stack + "\n";
    // The ninth entry sets the count back to 0 and is put before the eighth's stack text, so this
    // must run before _lastError is replaced.
    if (++_errorNum == kRestartEvery) {
        _errorNum = 0;
        _text = _lastError;
    }
    _text.insert(0, entry);
    _lastError = std::move(stack);
    return entry;
}

}  // namespace citadel::diagnostics

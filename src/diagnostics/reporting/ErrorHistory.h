// A short history of recent errors for error reports, newest first, fed
// with the engine log's lines. Two owners keep one each (the reporting
// helper LogHelp and the application event handler) and differ only in
// when a Lua traceback inside the message replaces the engine's stack text.
//
// One line is recorded thus: lines that are neither errors nor exceptions
// are ignored; the stack text S is the engine's, or the traceback lines of a
// Lua error message (the text 17 characters after "stack traceback:"
// starts, so the marker and its line break are skipped); a line whose S
// equals the last recorded one is a repeat and ignored; the entry is
// message + S + "\n". Every ninth entry restarts the history with only the
// previous stack text. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/EngineLog.h"

namespace citadel::diagnostics {

class ErrorHistory {
public:
    enum class TracebackRule {
        WhenEngineStackGiven,  // LogHelp
        WhenEngineStackEmpty,  // the application event handler
    };

    explicit ErrorHistory(TracebackRule rule) : _rule(rule) {}

    // Records one engine log line; returns the entry when it was recorded.
    std::optional<std::string> Record(const std::string& condition, const std::string& stackTrace,
                                      engine::LogKind kind);

    // The history, newest entry first.
    const std::string& text() const { return _text; }
    // Empties the history; the count and the last stack text stay.
    void ClearText() { _text.clear(); }

    const std::string& lastError() const { return _lastError; }
    int errorNum() const { return _errorNum; }

private:
    std::string StackOf(const std::string& condition, const std::string& stackTrace) const;

    TracebackRule _rule;
    std::string _text;
    std::string _lastError;
    int _errorNum = 0;
};

}  // namespace citadel::diagnostics

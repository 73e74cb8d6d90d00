// Collects the engine log lines written while it lives (main thread).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/EngineLog.h"

namespace citadel::testing {

class LogCapture {
public:
    struct Line {
        engine::LogKind kind;
        std::string message;
    };

    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return _lines; }
    // Whether any line contains `text`.
    bool Contains(const std::string& text) const;
    std::size_t Count(engine::LogKind kind) const;
    void Clear() { _lines.clear(); }

private:
    engine::EngineLog::ListenerId _id;
    std::vector<Line> _lines;
};

}  // namespace citadel::testing

/*
 * Hooks into the engine log for the object's lifetime and stores each reported message with its
 * kind for later queries.
 */
#include "support/LogCapture.h"

#include <algorithm>

#include "platform/engine/MainThread.h"

namespace citadel::testing {

LogCapture::LogCapture(bool echo) {
    engine::ClaimMainThread();
    engine::EngineLog::SetConsoleEcho(echo);
    // The listener captures `this`, which is why the class cannot be copied and the destructor
    // must remove it.
    _id = engine::EngineLog::AddListener(
        [this](const std::string& message, const std::string&, engine::LogKind kind) {
            _lines.push_back({kind, message});
        });
}

LogCapture::~LogCapture() {
    engine::EngineLog::RemoveListener(_id);
    engine::EngineLog::SetConsoleEcho(true);
}

// A case-sensitive substring match; an empty `text` matches as soon as one line was captured.
bool LogCapture::Contains(const std::string& text) const {
    return std::any_of(_lines.begin(), _lines.end(),
                       [&](const Line& l) { return l.message.find(text) != std::string::npos; });
}

std::size_t LogCapture::Count(engine::LogKind kind) const {
    return static_cast<std::size_t>(
        std::count_if(_lines.begin(), _lines.end(), [&](const Line& l) { return l.kind == kind; }));
}

}  // namespace citadel::testing

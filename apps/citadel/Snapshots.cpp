/*
 * Writes pictures of the UI at requested frames of a run. Installing parses the requests into one
 * process-wide state, keyed by frame, and hooks the late update; on a frame with a picture due,
 * the hook starts a task that draws after the end-of-frame work. Removing takes the hook off and
 * clears that state, and installing does so first.
 */
#include "Snapshots.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <memory>

#include "diagnostics/Logger.h"
#include "platform/engine/Drawing.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/Task.h"
#include "platform/engine/Time.h"
#include "platform/ui/snapshot/UISnapshot.h"

namespace citadel::app {
namespace {

struct Pending {
    std::multimap<std::int64_t, std::string> pictures;  // frame -> path
    bool outline = false;
    std::unique_ptr<uikit::UISnapshot> renderer;
    // Zero means no hook is installed.
    engine::FrameDriver::HookId hook = 0;
};

Pending& State() {
    static Pending pending;
    return pending;
}

void TakeDue() {
    Pending& p = State();
    const auto [first, last] = p.pictures.equal_range(engine::Time::frameCount());
    for (auto it = first; it != last; ++it) {
        // Made at the first picture due and kept for later ones. A failed picture is logged and
        // the run goes on.
        if (!p.renderer) p.renderer = std::make_unique<uikit::UISnapshot>();
        std::string error;
        uikit::SnapshotOptions options;
        options.outline = p.outline;
        if (p.renderer->WritePng(it->second, options, &error))
            Logger::Log("citadel run: snapshot of frame {0} in \"{1}\"", it->first, it->second);
        else
            Logger::LogError("citadel run: snapshot of frame {0} failed: {1}", it->first, error);
    }
}

// Pictures are taken once the frame's end-of-frame work (screen fades) has
// drawn: a task started now waits behind every task already waiting.
engine::Task TakeAtEndOfFrame() {
    co_await engine::WaitForEndOfFrame{};
    TakeDue();
}

void ScheduleDue() {
    if (State().pictures.count(engine::Time::frameCount())) engine::Tasks::Start(TakeAtEndOfFrame());
}

}  // namespace

std::optional<std::string> InstallSnapshots(const std::vector<std::string>& requests, bool outline) {
    RemoveSnapshots();
    Pending& p = State();
    for (const std::string& request : requests) {
        const auto colon = request.find(':');
        std::int64_t frame = 0;
        // Only the first colon splits, so "5:a:b.png" is frame 5 and path "a:b.png". The number
        // must fill everything before it, which refuses "5x:out.png".
        const char* end = request.data() + (colon == std::string::npos ? request.size() : colon);
        const auto [stop, ec] = std::from_chars(request.data(), end, frame);
        if (colon == std::string::npos || colon == 0 || ec != std::errc() || stop != end || frame < 1 ||
            colon + 1 == request.size())
            return "--snapshot must be FRAME:out.png with FRAME a whole number from 1, not \"" + request + "\"";
        p.pictures.emplace(frame, request.substr(colon + 1));
    }
    p.outline = outline;
    // Without requests neither the recording nor the hook is turned on.
    if (p.pictures.empty()) return std::nullopt;
    // The immediate calls of a frame are what the pictures show of fades.
    engine::DrawRecorder::SetRecording(true);
    p.hook = engine::FrameDriver::AddFrameHook(&ScheduleDue, engine::FramePhase::AfterLateUpdate);
    return std::nullopt;
}

void RemoveSnapshots() {
    Pending& p = State();
    // The hook goes first, as its id is lost with the state.
    if (p.hook) engine::FrameDriver::RemoveFrameHook(p.hook);
    p = Pending{};
}

}  // namespace citadel::app

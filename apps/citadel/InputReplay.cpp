/*
 * Keeps at most one input replay per process, in a function-local static that installing,
 * reporting and removing share. A frame hook injects the events that are due, until removal drops
 * it.
 */
#include "InputReplay.h"

#include <memory>

#include "diagnostics/Logger.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/Time.h"
#include "platform/ui/UIInputReplay.h"

namespace citadel::app {
namespace {

struct Installed {
    std::string path;
    std::unique_ptr<uikit::UIInputReplay> replay;
    engine::FrameDriver::HookId hook = 0;
};

Installed& State() {
    static Installed installed;
    return installed;
}

}  // namespace

std::optional<std::string> InstallInputReplay(const std::string& path) {
    // Clearing first keeps two hooks from running at once; it also means a failed load leaves no
    // replay installed.
    RemoveInputReplay();
    std::string error;
    auto replay = uikit::UIInputReplay::Load(path, error);
    if (!replay) return "--input: " + error;
    Installed& s = State();
    s.path = path;
    s.replay = std::make_unique<uikit::UIInputReplay>(std::move(*replay));
    // Before the frame's updates, so the UI's event system sees the events
    // in the frame they name.
    s.hook = engine::FrameDriver::AddFrameHook([] {
        if (auto& r = State().replay)
            r->InjectDue(engine::Time::frameCount(), engine::Time::preciseUnscaledTime());
    });
    return std::nullopt;
}

void ReportInputReplay() {
    const Installed& s = State();
    if (s.replay) Logger::Log("citadel run: input \"{0}\": {1} events", s.path, s.replay->steps().size());
}

void RemoveInputReplay() {
    Installed& s = State();
    // The hook goes before the replay it uses is destroyed; an id of 0 stands for no hook.
    if (s.hook) engine::FrameDriver::RemoveFrameHook(s.hook);
    s = Installed{};
}

}  // namespace citadel::app

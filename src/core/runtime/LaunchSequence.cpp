/*
 * Keeps the start-up and quit steps in one process-wide registry, along with a handle to the
 * launcher component. Register places each step so that the list is already in running order,
 * which lets Steps copy out a stage range without sorting. Callers run the copies, so changes made
 * meanwhile do not disturb them.
 */
#include "core/runtime/LaunchSequence.h"

#include "platform/engine/Component.h"

#include <algorithm>
#include <utility>

namespace {

struct Registry {
    std::vector<LaunchStep> steps;  // kept sorted by stage, stable
    std::vector<std::pair<std::string, std::function<void()>>> quitSteps;
};

Registry& State() {
    static Registry registry;
    return registry;
}

// The iterator is valid only until the steps vector next changes.
auto FindStep(std::string_view name) {
    auto& steps = State().steps;
    return std::find_if(steps.begin(), steps.end(), [name](const LaunchStep& s) { return s.name == name; });
}

}  // namespace

void LaunchSequence::Register(LaunchStage stage, std::string name, Run run) {
    auto& steps = State().steps;
    if (const auto it = FindStep(name); it != steps.end()) {
        if (it->stage == stage) {
            it->run = std::move(run);
            return;
        }
        // A step that changes stage is taken out here and inserted again below, at the end of its
        // new stage.
        steps.erase(it);
    }
    // upper_bound finds the first step of a later stage, which keeps registration order within a
    // stage: adding stage 4 to stages 2, 4, 4, 5 inserts before the 5.
    const auto place = std::upper_bound(steps.begin(), steps.end(), stage,
                                        [](LaunchStage s, const LaunchStep& step) { return s < step.stage; });
    steps.insert(place, LaunchStep{stage, std::move(name), std::move(run)});
}

bool LaunchSequence::Unregister(std::string_view name) {
    const auto it = FindStep(name);
    if (it == State().steps.end()) return false;
    State().steps.erase(it);
    return true;
}

bool LaunchSequence::IsRegistered(std::string_view name) { return FindStep(name) != State().steps.end(); }

std::vector<LaunchStep> LaunchSequence::Steps(LaunchStage first, LaunchStage last) {
    std::vector<LaunchStep> out;
    for (const LaunchStep& step : State().steps)
        if (step.stage >= first && step.stage <= last) out.push_back(step);
    return out;
}

void LaunchSequence::RegisterQuit(std::string name, std::function<void()> run) {
    auto& quit = State().quitSteps;
    const auto it = std::find_if(quit.begin(), quit.end(), [&name](const auto& s) { return s.first == name; });
    if (it != quit.end()) {
        // Replacing a quit step keeps its original position in the quit order.
        it->second = std::move(run);
        return;
    }
    quit.emplace_back(std::move(name), std::move(run));
}

std::vector<std::pair<std::string, std::function<void()>>> LaunchSequence::QuitSteps() {
    return State().quitSteps;
}

// Leaves the launcher handle as it is.
void LaunchSequence::Clear() {
    State().steps.clear();
    State().quitSteps.clear();
}

namespace {
citadel::engine::Handle<citadel::engine::Component> g_launcher;
}

citadel::engine::Component* LaunchSequence::Launcher() { return g_launcher.Get(); }

void LaunchSequence::SetLauncher(citadel::engine::Component* launcher) { g_launcher = launcher; }

// The ordered start-up of the client's services. GameLaunch runs it in the
// first frame and again on every restart; each service joins it with one
// named step at the fixed place of its stage, so the start-up order lives in
// one enum and not in the order services happen to register.
//
// Steps of one stage run in the order they were registered. A step fails by
// throwing: the launcher logs the failure and runs nothing after it. Steps
// whose service is made once (the update hub, log capture, the platform
// bridge, application events, the asset manager, localization) find it in
// place on a restart and return; the others run again in full.
//
// Quit steps run, in registration order, when the application quits.
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace citadel::engine {
class Component;
}

enum class LaunchStage : int {
    ContentPaths = 0,        // first frame only, after the version check
    BundleCatalogue = 2,     // the bundle catalogue at StreamingBundleVersion
    LaunchBundle = 3,        // the launch script bundle marked as packaged
    UpdateHub = 4,           // GameLoop: before anything that registers per-frame work
    LogCapture = 5,
    PlatformBridge = 6,
    ApplicationEvents = 7,
    SceneAnchors = 8,
    AssetManager = 9,
    Localization = 10,
    LuaEngine = 11,          // the Lua file loader and client
    LaunchLua = 12,          // "Launch.lua" and its global "GameStart"
};

struct LaunchContext {
    bool reStart = false;
    // The application version number the version check settled on.
    int appVersion = 0;
};

struct LaunchStep {
    LaunchStage stage;
    std::string name;
    std::function<void(const LaunchContext&)> run;
};

class LaunchSequence {
public:
    using Run = std::function<void(const LaunchContext&)>;

    // Adds a step at the end of its stage. A step already registered under
    // `name` is replaced, keeping its place when the stage is the same.
    static void Register(LaunchStage stage, std::string name, Run run);
    // False when no step has that name.
    static bool Unregister(std::string_view name);
    static bool IsRegistered(std::string_view name);

    // A copy of the steps of the stages in [first, last], in running order,
    // so a step may register others while the sequence runs (they join the
    // next run).
    static std::vector<LaunchStep> Steps(LaunchStage first = LaunchStage::ContentPaths,
                                         LaunchStage last = LaunchStage::LaunchLua);

    static void RegisterQuit(std::string name, std::function<void()> run);
    static std::vector<std::pair<std::string, std::function<void()>>> QuitSteps();

    // Forgets every step (tests).
    static void Clear();

    // The component that runs the sequence (the launch component), on which
    // services step their per-frame tasks; nullptr while there is none.
    static citadel::engine::Component* Launcher();
    static void SetLauncher(citadel::engine::Component* launcher);
};

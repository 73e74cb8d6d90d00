// A restart in place on the demo content, end to end: from GameLaunch.ReSart
// to the launch script's "GameStart" again (its five stages, the Lua client
// disposed, the bundle catalogue, the launch bundle and "Launch.lua" loaded
// again), beside the baseline of a cold boot of the same content in the same
// process (first scene, configuration, launch component, to "GameStart").
// Each is measured twice: frames unpaced (the client's own work) and paced
// at the demo's 30 frames per second, as a player sees it. Goal: the paced
// restart in at most 300 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "FirstScene.h"
#include "core/GameLaunch.h"
#include "core/runtime/GameConfig.h"
#include "platform/bundle/BundleCache.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/SettingsStore.h"
#include "platform/java/NativeBridge.h"
#include "support/Goal.h"

namespace {

using citadel::engine::Application;
using citadel::engine::EngineLog;
using Clock = std::chrono::steady_clock;

constexpr double kFrameSeconds = 1.0 / 30;
constexpr int kMaxFrames = 600;
constexpr double kGoalMs = 300;

// The demo content booted in this process, with its log lines counted.
class DemoClient {
public:
    DemoClient() {
        _data = std::filesystem::temp_directory_path() / ("citadel-restart-bench-" + std::to_string(::getpid()));
        EngineLog::SetConsoleEcho(false);
        _listener = EngineLog::AddListener([this](const std::string& message, const std::string&,
                                                  citadel::engine::LogKind) {
            if (message.find("[demo] GameStart") != std::string::npos) ++_gameStarts;
        });
    }
    ~DemoClient() {
        Shutdown();
        EngineLog::RemoveListener(_listener);
        EngineLog::SetConsoleEcho(true);
        std::error_code ignored;
        std::filesystem::remove_all(_data, ignored);
    }
    DemoClient(const DemoClient&) = delete;
    DemoClient& operator=(const DemoClient&) = delete;

    // As "citadel run" boots: folders, services, first scene, configuration,
    // launch component; the launch itself runs in the first frame.
    void Boot() {
        const std::string data = _data.string();
        std::filesystem::create_directories(data);
        Application::SetPersistentFolder(data);
        Application::SetTemporaryCacheFolder(data + "/cache");
        Application::SetDataFolder(CITADEL_DEMO_PACKAGE);
        Application::SetStreamingFolder(CITADEL_DEMO_PACKAGE);
        citadel::engine::SettingsStore::SetDefaultPath(data + "/settings.db");
        citadel::bundle::BundleCache::SetRoot(data + "/bundle_cache/");
        GameLaunch::JoinServices();
        citadel::app::LoadFirstScene(CITADEL_DEMO_PACKAGE);
        GameConfigData values;
        values.useLocalAssets = false;
        values.isPC = true;
        GameConfig::Create(values);
        GameLaunch::Create();
    }
    void Shutdown() {
        citadel::engine::ResetEngine();
        citadel::java::NativeBridge::Reset();
    }

    // Frames until one more "GameStart" than `before`; the frames run, or
    // -1 when none came within kMaxFrames.
    int FramesUntilGameStart(int before, bool paced) {
        auto next = Clock::now();
        for (int frame = 1; frame <= kMaxFrames; ++frame) {
            _driver.RunFrame(static_cast<float>(kFrameSeconds));
            if (_gameStarts > before) return frame;
            if (paced) {
                next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
                std::this_thread::sleep_until(next);
            }
        }
        return -1;
    }

    int gameStarts() const { return _gameStarts; }

private:
    std::filesystem::path _data;
    citadel::engine::FrameDriver _driver;
    EngineLog::ListenerId _listener;
    int _gameStarts = 0;
};

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Report(benchmark::State& state, double totalMs, int frames) {
    const double perRun = totalMs / static_cast<double>(state.iterations());
    state.counters["ms"] = perRun;
    state.counters["frames"] = static_cast<double>(frames);
}

void BM_ColdBoot(benchmark::State& state) {
    const bool paced = state.range(0) != 0;
    DemoClient client;
    double totalMs = 0;
    int frames = 0;
    for (auto _ : state) {
        const int before = client.gameStarts();
        const auto start = Clock::now();
        client.Boot();
        frames = client.FramesUntilGameStart(before, paced);
        totalMs += Milliseconds(Clock::now() - start);
        state.PauseTiming();
        client.Shutdown();
        state.ResumeTiming();
        if (frames < 0) return state.SkipWithError("the demo never reached GameStart");
    }
    Report(state, totalMs, frames);
    state.SetLabel(paced ? "baseline, paced at 30 fps" : "baseline, unpaced");
}

void BM_RestartInPlace(benchmark::State& state) {
    const bool paced = state.range(0) != 0;
    DemoClient client;
    client.Boot();
    if (client.FramesUntilGameStart(0, false) < 0) return state.SkipWithError("the demo never reached GameStart");
    double totalMs = 0;
    int frames = 0;
    for (auto _ : state) {
        const int before = client.gameStarts();
        const auto start = Clock::now();
        // A begin callback, as the demo gives one: all five stages run.
        GameLaunch::Instance()->ReSart(citadel::Callback<>([] {}), {});
        frames = client.FramesUntilGameStart(before, paced);
        totalMs += Milliseconds(Clock::now() - start);
        if (frames < 0) return state.SkipWithError("the restart never reached GameStart");
    }
    Report(state, totalMs, frames);
    const double perRun = totalMs / static_cast<double>(state.iterations());
    if (paced)
        citadel::bench::ReportGoal(state, "<= 300 ms from ReSart to GameStart, paced at 30 fps", perRun <= kGoalMs);
    else
        state.SetLabel("unpaced: the client's own work");
}

BENCHMARK(BM_ColdBoot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_RestartInPlace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

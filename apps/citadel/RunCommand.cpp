// "citadel run": boots the client from a configuration file and drives its
// frames, paced in real time or deterministic with a fixed frame time.
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Command.h"
#include "ConfigFile.h"
#include "FirstScene.h"
#include "InputReplay.h"
#include "Snapshots.h"
#include "assets/AssetManager.h"
#include "core/GameLaunch.h"
#include "core/runtime/GameConfig.h"
#include "diagnostics/Logger.h"
#include "platform/audio/AudioOutput.h"
#include "platform/bundle/BundleCache.h"
#include "platform/engine/Application.h"
#include "platform/engine/BuildSettings.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SettingsStore.h"
#include "platform/java/NativeBridge.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/ScriptWatch.h"

namespace citadel::app {
namespace {

using engine::Application;
using engine::EngineLog;

// An empty optional means the option was not given, which differs from a given zero: without a
// limit the frame count stays open, while --frames 0 is a limit of its own. Every fallback is
// therefore chosen where the value is used, not here.
struct RunOptions {
    std::optional<std::string> config;
    std::optional<std::string> data;
    std::optional<std::string> content;
    std::optional<std::string> logLevel;
    std::optional<std::string> buildSettings;
    std::optional<std::string> audioOut;
    std::optional<std::int64_t> frames;
    std::optional<std::int64_t> frameRate;
    std::optional<double> seconds;
    std::optional<double> fixedFrameTime;
    std::optional<std::string> platform;
    std::optional<double> scriptTimeBudget;
    bool trustedScripts = false;
    std::vector<std::string> snapshots;
    bool snapshotOutline = false;
    std::optional<std::string> input;
};

// The build setting that holds the scripts' time budget, in seconds.
constexpr std::string_view kScriptBudgetSetting = "script_time_budget_seconds";
// This is 86400 seconds. The error texts in CheckNumbers and ApplyScriptBudget spell the number
// out, so they have to change with it.
constexpr double kLongestScriptBudget = 24 * 60 * 60;

// The first SIGINT or SIGTERM stops the running script and ends the run at
// the end of the frame, through the normal quit; a second one exits at once.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only touch lock-free atomics");

// The exchange from 0 succeeds only for the first signal, so later ones take the exit branch, even
// one that interrupts this handler halfway. The exit status uses the later signal's own number:
// SIGINT (2) gives 130, SIGTERM (15) gives 143. It must be _exit, since exit would run destructors
// and atexit work that is not allowed inside a signal handler.
extern "C" void OnStopSignal(int signalNumber) {
    int none = 0;
    if (!g_stopSignal.compare_exchange_strong(none, signalNumber)) ::_exit(128 + signalNumber);
    lua::ScriptWatch::RequestInterrupt();
}

// Run calls this with OnStopSignal before the frames and with SIG_DFL after the teardown. The
// flags stay zero, so the handler remains installed after the first signal and can see the second,
// and blocking system calls are not asked to restart.
void HandleStopSignals(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// Only the two signals hooked in HandleStopSignals reach this, so anything that is not SIGINT is
// SIGTERM.
const char* SignalName(int signalNumber) { return signalNumber == SIGINT ? "SIGINT" : "SIGTERM"; }

// Status 2 marks a run refused before its first frame, as against 1 for a failed start-up and 128
// plus the number for a signal. It writes to stderr directly because most refusals happen before
// the Console exists.
int Fail(const std::string& message) {
    std::fprintf(stderr, "citadel run: %s\n", message.c_str());
    return 2;
}

// The configuration the build ships beside the executable (the demo's).
std::string DefaultConfigPath() { return engine::BuildSettings::ExecutableFolder() + "/citadel-config.json"; }

// The demo package citadel-pack builds beside the executable.
std::string DefaultContentFolder() { return engine::BuildSettings::ExecutableFolder() + "/demo-package"; }

// A variable that is set but empty counts as unset, otherwise the folder would land at the file
// system root. The last fallback is relative, and Run makes it absolute against the working
// directory.
std::string DefaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/citadel";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/citadel";
    return "citadel-data";
}

// Uses the logger's prefix as a pattern: colons, dashes and spaces must match exactly, and every
// other position must hold a digit. With a pattern like "00:00 " the line "12:34 start" matches,
// while "1:234 start" fails at its second character. Lines shorter than the pattern never match.
bool HasTimePrefix(const std::string& line) {
    if (line.size() < Logger::log_prefix.size()) return false;
    for (std::size_t i = 0; i < Logger::log_prefix.size(); ++i) {
        const char want = Logger::log_prefix[i];
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (want == ':' || want == '-' || want == ' ' ? line[i] != want : !digit) return false;
    }
    return true;
}

// The console of the client: every engine log line, stamped with the
// logger's time prefix when it does not carry one already (lines written
// straight to the engine log, such as the scripts' own).
class Console {
public:
    // The engine's own echo goes off before the listener is added, so a line is not printed once
    // by each.
    Console() {
        EngineLog::SetConsoleEcho(false);
        _id = EngineLog::AddListener([](const std::string& message, const std::string&, engine::LogKind kind) {
            const bool error = kind == engine::LogKind::Error || kind == engine::LogKind::Exception ||
                               kind == engine::LogKind::Assert;
            std::FILE* out = error ? stderr : stdout;
            const std::string line = HasTimePrefix(message) ? message : Logger::TimePrefix() + message;
            std::fprintf(out, "%s\n", line.c_str());
            // Flushing each line keeps stdout and stderr in order when both go to one place. It
            // also saves the last lines when a second stop signal ends the process through _exit,
            // which does not flush stdio buffers.
            std::fflush(out);
        });
    }
    ~Console() {
        EngineLog::RemoveListener(_id);
        EngineLog::SetConsoleEcho(true);
    }
    // A copy would remove the same listener a second time when it is destroyed.
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

private:
    EngineLog::ListenerId _id;
};

// Has to run before ApplyScriptBudget, which looks its setting up in what is loaded here.
bool LoadSettings(const RunOptions& o, std::string& error) {
    if (o.buildSettings) return engine::BuildSettings::Load(*o.buildSettings, &error);
    return engine::BuildSettings::LoadDefault(&error);
}

// A file named with --config goes straight to the loader, with no check that it exists. Only the
// shipped file may be absent, and then the values keep their built-in defaults; an error while
// looking for it counts as absent too.
bool LoadConfiguration(const RunOptions& o, GameConfigData& values, std::string& error) {
    if (o.config) return LoadConfigFile(*o.config, values, error);
    const std::string shipped = DefaultConfigPath();
    std::error_code ec;
    if (!std::filesystem::exists(shipped, ec)) return true;  // no shipped configuration: the defaults
    return LoadConfigFile(shipped, values, error);
}

// Shared by the option and the build setting so both obey one range. Zero, negative numbers, NaN
// and infinity fail, which keeps the later conversion to clock ticks within bounds.
bool ValidScriptBudget(double seconds) {
    return std::isfinite(seconds) && seconds > 0 && seconds <= kLongestScriptBudget;
}

// The classic locale makes "0.5" read the same whatever the process locale is. The whole text must
// be the number: " 2.5 " gives 2.5, but "10s" gives nothing because the "s" is left over.
std::optional<double> ParseSeconds(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    if (!(in >> value) || !(in >> std::ws).eof()) return std::nullopt;
    return value;
}

// A frame is at least a tenth of a millisecond (a shorter one is zero in
// the engine's single-precision frame time), a run at most 10 000 000
// seconds (about 116 days), so the frame count of --seconds stays exact.
constexpr double kMinFrameTime = 0.0001;
constexpr double kMaxFrameTime = 60;
// At the shortest frame this gives 1e7 / 0.0001 = 1e11 frames, far below 2^53, up to which a
// double holds every whole number. CheckNumbers repeats these limits in its messages.
constexpr double kMaxRunSeconds = 1e7;

// Returns the first complaint, or nothing when every given number is in range. Options that were
// not given pass.
std::optional<std::string> CheckNumbers(const RunOptions& o) {
    if (o.frames && *o.frames < 0) return "--frames must be 0 or more";
    // The range is written as a negated "inside" test so that NaN is refused: every comparison
    // with NaN is false, so a plain "outside" test would let it through.
    if (o.seconds && !(*o.seconds > 0 && *o.seconds <= kMaxRunSeconds))
        return "--seconds must be above 0 and at most 10000000";
    if (o.fixedFrameTime && !(*o.fixedFrameTime >= kMinFrameTime && *o.fixedFrameTime <= kMaxFrameTime))
        return "--fixed-frame-time must be 0.0001 to 60 seconds";
    // The upper limit also makes Run's narrowing of the 64-bit value to int lossless.
    if (o.frameRate && (*o.frameRate < 0 || *o.frameRate > 1000)) return "--frame-rate must be 0 (unpaced) to 1000";
    if (o.scriptTimeBudget && !ValidScriptBudget(*o.scriptTimeBudget))
        return "--script-time-budget must be above 0 and at most 86400 seconds";
    return std::nullopt;
}

// The budget of one script call: the option, else the build setting, else
// the default.
bool ApplyScriptBudget(const RunOptions& o, std::string& error) {
    std::optional<double> seconds = o.scriptTimeBudget;
    if (!seconds) {
        // Read only when the option is absent, so a bad setting does not stop a run that names its
        // own budget. Without the option, an unreadable setting fails the run instead of quietly
        // giving the default.
        const auto setting = engine::BuildSettings::Find(kScriptBudgetSetting);
        if (setting) {
            seconds = ParseSeconds(*setting);
            if (!seconds || !ValidScriptBudget(*seconds)) {
                error = std::string(kScriptBudgetSetting) + " must be a number of seconds above 0 and at most 86400";
                return false;
            }
        }
    }
    // Set on every run, also for the default, so that no budget from an earlier run in this
    // process remains.
    lua::ScriptWatch::SetTimeBudget(
        seconds ? std::chrono::duration_cast<engine::Clock::Duration>(std::chrono::duration<double>(*seconds))
                : lua::ScriptWatch::kDefaultTimeBudget);
    return true;
}

// "desktop" (the default): this host, no native side. "android-sim": the
// phone paths, with the simulated device standing in for the activity and
// the maker's plug-ins.
bool SelectPlatform(const std::optional<std::string>& name) {
    // The name must match exactly; an unknown one returns false before anything has been changed.
    if (!name || *name == "desktop") {
        java::NativeBridge::SetSide(java::NativeSide::None);
        return true;
    }
    if (*name == "android-sim") {
        Application::SetPlatform(engine::DevicePlatform::Android);
        java::NativeBridge::SetSide(java::NativeSide::Simulated);
        return true;
    }
    return false;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec).lexically_normal();
    if (ec) return path;
    // Normalising keeps a trailing slash, and "/tmp/data/" has no file name, so its parent
    // "/tmp/data" is the same folder without the slash. The root "/" has no relative part and is
    // left alone. PrepareFolders relies on this when it appends "/cache" and the like.
    if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
    return absolute.string();
}

// Only the data folder is created; the content folder is handed on without a check. The error code
// is tested rather than the return value, because create_directories also returns false for a
// folder that already exists.
bool PrepareFolders(const std::string& data, const std::string& content, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    if (ec) {
        error = "data folder \"" + data + "\" cannot be made: " + ec.message();
        return false;
    }
    Application::SetPersistentFolder(data);
    Application::SetTemporaryCacheFolder(data + "/cache");
    Application::SetDataFolder(content);
    Application::SetStreamingFolder(content);
    engine::SettingsStore::SetDefaultPath(data + "/settings.db");
    bundle::BundleCache::SetRoot(data + "/bundle_cache/");
    return true;
}

// Fixed frame time turns both limits into one frame count, the smaller winning; in real time both
// go to the driver as they are. With neither limit the run is left to end by Application::Quit.
std::int64_t DriveFrames(engine::FrameDriver& driver, const RunOptions& o) {
    if (o.fixedFrameTime) {
        const auto dt = static_cast<float>(*o.fixedFrameTime);
        std::optional<std::int64_t> frames = o.frames;
        if (o.seconds) {
            // Rounded up so the run covers the whole time: 1 second at 0.3 gives 3.33, hence 4
            // frames, and --frames 3 would lower that to 3. The division uses the option's double,
            // not the rounded float, which could push the count over by one.
            const auto bySeconds = static_cast<std::int64_t>(std::ceil(*o.seconds / *o.fixedFrameTime));
            frames = frames ? std::min(*frames, bySeconds) : bySeconds;
        }
        return driver.RunDeterministic(frames, dt);
    }
    engine::FrameDriver::RealtimeLimits limits;
    limits.frames = o.frames;
    limits.seconds = o.seconds;
    return driver.RunRealtime(limits);
}

// Input is checked and folders are set before the client is created, so a bad option never starts
// a game. The exit status is 2 for a refused run, 128 plus the number for a stop signal, 1 for a
// failed start-up and 0 otherwise.
int Run(const RunOptions& o) {
    std::string error;
    // Goes first because later steps rely on the ranges, such as the division by the frame time
    // and the cast of the frame rate.
    if (const auto bad = CheckNumbers(o)) return Fail(*bad);
    if (const auto bad = InstallSnapshots(o.snapshots, o.snapshotOutline)) return Fail(*bad);
    if (o.input) {
        if (const auto bad = InstallInputReplay(*o.input)) return Fail(*bad);
    }
    if (!LoadSettings(o, error)) return Fail(error);
    if (!ApplyScriptBudget(o, error)) return Fail(error);
    GameConfigData values;
    if (!LoadConfiguration(o, values, error)) return Fail(error);
    // The overrides come after the configuration is loaded; earlier, the file's values could
    // replace them.
    if (o.logLevel && !ParseLogLevel(*o.logLevel, values.logLevel))
        return Fail("--log-level must be OFF, FATAL, ERROR, INFO, DEBUG or 1-5");
    if (o.frameRate) values.frameRate = static_cast<int>(*o.frameRate);
    // Absolute, as every folder the client hands out: scripts read a relative
    // path as one inside the data folder.
    const std::string data = AbsolutePath(o.data.value_or(DefaultDataFolder()));
    const std::string content = AbsolutePath(o.content.value_or(DefaultContentFolder()));
    if (!PrepareFolders(data, content, error)) return Fail(error);
    if (!SelectPlatform(o.platform)) return Fail("--platform must be desktop or android-sim");

    const Console console;
    if (!audio::AudioOutput::Start(o.audioOut, &error)) return Fail("--audio-out: " + error);
    if (o.trustedScripts)
        Logger::LogWarning("citadel run: trusted scripts: the full Lua libraries are open (development only)");
    lua::LuaState::SetTrustedScripts(o.trustedScripts);
    engine::FrameDriver driver;
    // Cleared before the handlers go in. A number left from an earlier run would end this one
    // after its first frame and make its first signal exit at once.
    g_stopSignal.store(0);
    HandleStopSignals(&OnStopSignal);
    // The signal handler only leaves a number; the quit itself happens here, at an ordinary point
    // of the frame. The launch object may not exist, hence the null test.
    engine::FrameDriver::AddFrameHook(
        [] {
            const GameLaunch* launch = GameLaunch::Instance();
            if (g_stopSignal.load() != 0 || (launch && launch->startupFailed())) Application::Quit();
        },
        engine::FramePhase::AfterLateUpdate);

    GameLaunch::JoinServices();
    LoadFirstScene(content);
    GameConfig::Create(values);
    GameLaunch::Create();
    Logger::Log("citadel run: data \"{0}\", content \"{1}\"", data, content);
    if (java::NativeBridge::Side() == java::NativeSide::Simulated)
        Logger::Log("citadel run: platform android-sim: the native side is the simulated device");
    ReportInputReplay();

    const std::int64_t frames = DriveFrames(driver, o);
    // The outcome is read before the teardown, while the launch object can still be asked. The
    // signal is read once, so the log line and the exit status agree even if one arrives during
    // the teardown.
    const GameLaunch* launch = GameLaunch::Instance();
    const bool failed = launch && launch->startupFailed();
    const int stopSignal = g_stopSignal.load();
    if (stopSignal != 0) Logger::Log("citadel run: {0} frames, stopped by {1}", frames, SignalName(stopSignal));
    else Logger::Log("citadel run: {0} frames{1}", frames, failed ? ", start-up failed" : "");
    // The process ends: the bundles go (and the objects loaded from them,
    // models with their materials) while the engine they belong to is up.
    if (auto* assets = GameFramework::AssetManager::Instance()) assets->OnDestroy();
    audio::AudioOutput::Stop();
    RemoveSnapshots();
    RemoveInputReplay();
    engine::ResetEngine();
    java::NativeBridge::Reset();
    lua::LuaState::SetTrustedScripts(false);
    // Comes last so that a second signal during the teardown still exits at once through
    // OnStopSignal.
    HandleStopSignals(SIG_DFL);
    // A stop signal outranks a failed start-up when both happened.
    if (stopSignal != 0) return 128 + stopSignal;
    return failed ? 1 : 0;
}

// The options are bound to fields of one shared object, filled in when the command line is parsed,
// after this function has returned.
void RegisterRunCommand(Command& root) {
    auto o = std::make_shared<RunOptions>();
    Command& run = root.Subcommand("run", "Boot the client and drive its frames");
    run.Option("--config", o->config, "Configuration file: the first scene's GameConfig values as JSON "
                                      "(default: the demo configuration shipped beside the executable)");
    run.Option("--data", o->data, "Persistent data folder (default: $XDG_DATA_HOME/citadel)");
    run.Option("--content", o->content, "Package / streaming content folder (default: the demo package)");
    run.Option("--frames", o->frames, "Stop after this many frames");
    run.Option("--seconds", o->seconds,
               "Stop after this much time (frame time with --fixed-frame-time, else wall time)");
    run.Option("--frame-rate", o->frameRate,
               "Target frame rate, 0 for unpaced (replaces the configuration's frameRate)");
    run.Option("--fixed-frame-time", o->fixedFrameTime,
               "Deterministic frames of this many seconds each, without pacing");
    run.Option("--log-level", o->logLevel,
               "Log threshold: OFF, FATAL, ERROR, INFO, DEBUG or 1-5 (replaces the configuration's logLevel)");
    run.Option("--build-settings", o->buildSettings,
               "Build settings file (default: $CITADEL_BUILD_SETTINGS, else build-settings.ini beside the executable)");
    run.Option("--audio-out", o->audioOut,
               "Mix the sound into this WAV file (float stereo, 48000 Hz), frame-synchronous, instead of "
               "the default playback device");
    run.Option("--platform", o->platform,
               "desktop (default: no native side) or android-sim (the phone paths on a simulated device)");
    run.Option("--script-time-budget", o->scriptTimeBudget,
               "Longest one script call may run before it is stopped with an error, in seconds "
               "(default: the build setting script_time_budget_seconds, else 10)");
    run.Flag("--trusted-scripts", o->trustedScripts,
             "Give scripts the full Lua libraries (io, os, debug, jit, C modules): for development on your "
             "own machine only, never for downloaded content");
    run.Option("--snapshot", o->snapshots,
               "FRAME:out.png: at the end of frame FRAME, after its end-of-frame drawing, write a picture of "
               "the UI as its camera sees it (repeatable)");
    run.Option("--input", o->input,
               "Replay the timed input events of this file (pointer, touches, keys, text; see docs/ui-input.md)");
    run.Flag("--snapshot-outline", o->snapshotOutline, "Draw every widget's rectangle and name on the snapshots");
    // The captured pointer keeps that object alive until the command runs.
    run.Action([o] { return Run(*o); });
}

// RegisterRunCommand is local to this file, so this object, built during static initialisation, is
// what makes the command known.
const CommandRegistration kRegistration{RegisterRunCommand};

}  // namespace
}  // namespace citadel::app

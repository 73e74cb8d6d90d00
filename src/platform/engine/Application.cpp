#include "platform/engine/Application.h"

#include <atomic>

#include "platform/engine/detail/World.h"

namespace citadel::engine {
namespace {

struct AppState {
    std::string dataPath = "Data";
    std::string streamingAssetsPath = "Data/StreamingAssets";
    std::string persistentDataPath = "PersistentData";
    std::string temporaryCachePath = "Cache";
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    std::string version = "1.0.0";
    std::string identifier = "com.example.citadel";
    int targetFrameRate = -1;
    SystemLanguage language = SystemLanguage::English;
    std::string culture = "en-US";
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    bool playing = false;
    bool focused = true;
    bool paused = false;
};

AppState& State() {
    static AppState state;
    return state;
}

std::atomic<bool> g_quitRequested{false};

}  // namespace

const char* RuntimePlatformName(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
        case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
        case RuntimePlatform::OSXPlayer: return "OSXPlayer";
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    }
    return "LinuxPlayer";
}

const std::string& Application::dataPath() { return State().dataPath; }
void Application::SetDataPath(std::string path) { State().dataPath = std::move(path); }
const std::string& Application::streamingAssetsPath() { return State().streamingAssetsPath; }
void Application::SetStreamingAssetsPath(std::string path) { State().streamingAssetsPath = std::move(path); }
const std::string& Application::persistentDataPath() { return State().persistentDataPath; }
void Application::SetPersistentDataPath(std::string path) { State().persistentDataPath = std::move(path); }
const std::string& Application::temporaryCachePath() { return State().temporaryCachePath; }
void Application::SetTemporaryCachePath(std::string path) { State().temporaryCachePath = std::move(path); }

RuntimePlatform Application::platform() { return State().platform; }
void Application::SetPlatform(RuntimePlatform platform) { State().platform = platform; }
bool Application::isMobilePlatform() {
    return State().platform == RuntimePlatform::Android || State().platform == RuntimePlatform::IPhonePlayer;
}

const std::string& Application::version() { return State().version; }
void Application::SetVersion(std::string version) { State().version = std::move(version); }
const std::string& Application::identifier() { return State().identifier; }
void Application::SetIdentifier(std::string identifier) { State().identifier = std::move(identifier); }

int Application::targetFrameRate() { return State().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { State().targetFrameRate = fps; }

SystemLanguage Application::systemLanguage() { return State().language; }
void Application::SetSystemLanguage(SystemLanguage language) { State().language = language; }
const std::string& Application::cultureName() { return State().culture; }
void Application::SetCultureName(std::string name) { State().culture = std::move(name); }

bool Application::isPlaying() { return State().playing; }
bool Application::isFocused() { return State().focused; }
bool Application::isPaused() { return State().paused; }

void Application::Quit() { g_quitRequested.store(true); }
bool Application::IsQuitRequested() { return g_quitRequested.load(); }
void Application::ClearQuitRequest() { g_quitRequested.store(false); }
void Application::SetPlaying(bool playing) { State().playing = playing; }

void Application::NotifyPause(bool paused) {
    State().paused = paused;
    ComponentCalls::ForEachActive([paused](Component& c) { ComponentCalls::Pause(c, paused); });
}

void Application::NotifyFocus(bool focused) {
    State().focused = focused;
    ComponentCalls::ForEachActive([focused](Component& c) { ComponentCalls::Focus(c, focused); });
}

NetworkReachability Application::internetReachability() { return State().reachability; }
void Application::SetInternetReachability(NetworkReachability reachability) { State().reachability = reachability; }

void Application::NotifyQuit() {
    ComponentCalls::ForEachActive([](Component& c) { ComponentCalls::Quit(c); });
}

void Application::Reset() {
    State() = AppState{};
    g_quitRequested.store(false);
}

}  // namespace citadel::engine

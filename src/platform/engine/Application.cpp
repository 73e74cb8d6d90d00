/*
 * Keeps the application's settings and its playing, focus and pause flags in one process-wide
 * record behind static accessors. Setters overwrite a field and getters read it back, with no
 * validation. The pause and focus notifications store the new flag, then pass it to the active
 * components through ComponentCalls. A quit request is a separate flag: raising it notifies no
 * component, and sending the quit notification neither reads nor clears it.
 */
#include "platform/engine/Application.h"

#include <atomic>

#include "platform/engine/detail/World.h"

namespace citadel::engine {
namespace {

struct AppState {
    std::string dataFolder = "Data";
    std::string streamingFolder = "Data/Streaming";
    std::string persistentFolder = "PersistentData";
    std::string temporaryCacheFolder = "Cache";
    DevicePlatform platform = DevicePlatform::Linux;
    std::string version = "1.0.0";
    std::string identifier = "com.example.citadel";
    int targetFrameRate = -1;
    SystemLanguage language = SystemLanguage::English;
    std::string culture = "en-US";
    NetworkAccess networkAccess = NetworkAccess::LocalNetwork;
    bool playing = false;
    bool focused = true;
    bool paused = false;
};

// Built on the first call, so static initialisers in other files can already use it.
AppState& State() {
    static AppState state;
    return state;
}

// Atomic because Quit may be called from any thread. It stays outside AppState because an atomic
// member would delete that struct's assignment, which Reset relies on.
std::atomic<bool> g_quitRequested{false};

}  // namespace

const char* DevicePlatformName(DevicePlatform platform) {
    switch (platform) {
        case DevicePlatform::Linux: return "Linux";
        case DevicePlatform::Windows: return "Windows";
        case DevicePlatform::MacOS: return "MacOS";
        case DevicePlatform::Android: return "Android";
        case DevicePlatform::IPhone: return "IPhone";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "Linux";
}

// The string getters return references to the live fields: a held reference shows the new text
// after a later set or Reset, so copy it to keep the old value.
const std::string& Application::dataFolder() { return State().dataFolder; }
void Application::SetDataFolder(std::string path) { State().dataFolder = std::move(path); }
const std::string& Application::streamingFolder() { return State().streamingFolder; }
void Application::SetStreamingFolder(std::string path) { State().streamingFolder = std::move(path); }
const std::string& Application::persistentFolder() { return State().persistentFolder; }
void Application::SetPersistentFolder(std::string path) { State().persistentFolder = std::move(path); }
const std::string& Application::temporaryCacheFolder() { return State().temporaryCacheFolder; }
void Application::SetTemporaryCacheFolder(std::string path) { State().temporaryCacheFolder = std::move(path); }

DevicePlatform Application::platform() { return State().platform; }
void Application::SetPlatform(DevicePlatform platform) { State().platform = platform; }
bool Application::isMobile() {
    return State().platform == DevicePlatform::Android || State().platform == DevicePlatform::IPhone;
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
    // Stored before the calls, so a handler that asks isPaused() already gets the new value.
    State().paused = paused;
    ComponentCalls::ForEachActive([paused](Component& c) { ComponentCalls::Pause(c, paused); });
}

void Application::NotifyFocus(bool focused) {
    State().focused = focused;
    ComponentCalls::ForEachActive([focused](Component& c) { ComponentCalls::Focus(c, focused); });
}

NetworkAccess Application::networkAccess() { return State().networkAccess; }
void Application::SetNetworkAccess(NetworkAccess access) { State().networkAccess = access; }

void Application::NotifyQuit() {
    ComponentCalls::ForEachActive([](Component& c) { ComponentCalls::Quit(c); });
}

void Application::Reset() {
    // A fresh AppState restores every field to its initialiser, so a field added there is reset
    // too. No component is notified, even if the pause or focus flag changes.
    State() = AppState{};
    g_quitRequested.store(false);
}

}  // namespace citadel::engine

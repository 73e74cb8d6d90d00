// The running application: its folders, platform, version, frame rate,
// language, and the pause / focus / quit notifications.
//
// The client app sets the folders and version at start-up; tests set the
// platform to exercise Android and iPhone paths. Main thread only, except
// where a member says otherwise.
#pragma once

#include <string>

namespace citadel::engine {

enum class DevicePlatform {
    Linux,
    Windows,
    MacOS,
    Android,
    IPhone,
};

// "Linux", "Android", ...
const char* DevicePlatformName(DevicePlatform platform);

enum class SystemLanguage {
    Unknown,
    English,
    ChineseSimplified,
    ChineseTraditional,
    Thai,
    Vietnamese,
    Korean,
    Japanese,
    French,
    German,
    Spanish,
    Portuguese,
    Russian,
    Indonesian,
};

// How the device reaches the network, as the system reports it.
enum class NetworkAccess {
    Offline,
    MobileData,
    LocalNetwork,
};

class Application {
public:
    // Read-only content shipped with the application.
    static const std::string& dataFolder();
    static void SetDataFolder(std::string path);
    // The package's streaming content folder.
    static const std::string& streamingFolder();
    static void SetStreamingFolder(std::string path);
    // The writable folder that survives updates (settings, caches).
    static const std::string& persistentFolder();
    static void SetPersistentFolder(std::string path);
    // The writable folder the system may clear.
    static const std::string& temporaryCacheFolder();
    static void SetTemporaryCacheFolder(std::string path);

    static DevicePlatform platform();
    static void SetPlatform(DevicePlatform platform);
    static bool isMobile();

    // Application version text ("1.0.0" until set).
    static const std::string& version();
    static void SetVersion(std::string version);
    // Package identifier ("com.example.citadel" until set).
    static const std::string& identifier();
    static void SetIdentifier(std::string identifier);

    // Frames per second the real-time frame driver paces to; <= 0 runs
    // unpaced. -1 by default.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    static SystemLanguage systemLanguage();
    static void SetSystemLanguage(SystemLanguage language);
    // Culture name, "en-US" by default.
    static const std::string& cultureName();
    static void SetCultureName(std::string name);

    // LocalNetwork until set (a desktop host on a network).
    static NetworkAccess networkAccess();
    static void SetNetworkAccess(NetworkAccess access);

    // True while the frame driver runs frames.
    static bool isPlaying();
    static bool isFocused();
    static bool isPaused();

    // Asks the frame driver to stop after the current frame; the quit
    // notification goes to every component then. Thread-safe.
    static void Quit();
    static bool IsQuitRequested();

    // Tells every enabled, active component that the application paused or
    // resumed (OnPause) / lost or gained focus (OnFocus).
    // Repeating the current state still notifies.
    static void NotifyPause(bool paused);
    static void NotifyFocus(bool focused);
    // Sends OnQuit to every enabled, active component (the frame
    // driver does this once when it stops for a quit request).
    static void NotifyQuit();

    // Frame driver only.
    static void SetPlaying(bool playing);
    static void ClearQuitRequest();
    // Back to the start-up values (engine reset).
    static void Reset();
};

}  // namespace citadel::engine

// The running application: its folders, platform, version, frame rate,
// language, and the pause / focus / quit notifications.
//
// The client app sets the folders and version at start-up; tests set the
// platform to exercise Android and iPhone paths. Main thread only, except
// where a member says otherwise.
#pragma once

#include <string>

namespace citadel::engine {

enum class RuntimePlatform {
    LinuxPlayer,
    WindowsPlayer,
    OSXPlayer,
    Android,
    IPhonePlayer,
};

// "LinuxPlayer", "Android", ...
const char* RuntimePlatformName(RuntimePlatform platform);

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
enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

class Application {
public:
    // Read-only content shipped with the application.
    static const std::string& dataPath();
    static void SetDataPath(std::string path);
    // The package's streaming content folder.
    static const std::string& streamingAssetsPath();
    static void SetStreamingAssetsPath(std::string path);
    // The writable folder that survives updates (settings, caches).
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(std::string path);
    // The writable folder the system may clear.
    static const std::string& temporaryCachePath();
    static void SetTemporaryCachePath(std::string path);

    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform platform);
    static bool isMobilePlatform();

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

    // ReachableViaLocalAreaNetwork until set (a desktop host on a network).
    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability reachability);

    // True while the frame driver runs frames.
    static bool isPlaying();
    static bool isFocused();
    static bool isPaused();

    // Asks the frame driver to stop after the current frame; the quit
    // notification goes to every component then. Thread-safe.
    static void Quit();
    static bool IsQuitRequested();

    // Tells every enabled, active component that the application paused or
    // resumed (OnApplicationPause) / lost or gained focus (OnApplicationFocus).
    // Repeating the current state still notifies.
    static void NotifyPause(bool paused);
    static void NotifyFocus(bool focused);
    // Sends OnApplicationQuit to every enabled, active component (the frame
    // driver does this once when it stops for a quit request).
    static void NotifyQuit();

    // Frame driver only.
    static void SetPlaying(bool playing);
    static void ClearQuitRequest();
    // Back to the start-up values (engine reset).
    static void Reset();
};

}  // namespace citadel::engine

#include "platform/engine/Application.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Application(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace global(state, "");
    global.Enum<RuntimePlatform>("RuntimePlatform", {{"LinuxPlayer", RuntimePlatform::LinuxPlayer},
                                                     {"WindowsPlayer", RuntimePlatform::WindowsPlayer},
                                                     {"OSXPlayer", RuntimePlatform::OSXPlayer},
                                                     {"Android", RuntimePlatform::Android},
                                                     {"IPhonePlayer", RuntimePlatform::IPhonePlayer}});
    global.Enum<NetworkReachability>(
        "NetworkReachability",
        {{"NotReachable", NetworkReachability::NotReachable},
         {"ReachableViaCarrierDataNetwork", NetworkReachability::ReachableViaCarrierDataNetwork},
         {"ReachableViaLocalAreaNetwork", NetworkReachability::ReachableViaLocalAreaNetwork}});
    global.Class<Application>("Application")
        .StaticProperty("dataPath", [] { return Application::dataPath(); })
        .StaticProperty("streamingAssetsPath", [] { return Application::streamingAssetsPath(); })
        .StaticProperty("persistentDataPath", [] { return Application::persistentDataPath(); })
        .StaticProperty("temporaryCachePath", [] { return Application::temporaryCachePath(); })
        .StaticProperty("platform", &Application::platform)
        .StaticProperty("isMobilePlatform", &Application::isMobilePlatform)
        .StaticProperty("version", [] { return Application::version(); })
        .StaticProperty("identifier", [] { return Application::identifier(); })
        .StaticProperty("targetFrameRate", &Application::targetFrameRate, &Application::SetTargetFrameRate)
        .StaticProperty("systemLanguage", &Application::systemLanguage)
        .StaticProperty("internetReachability", &Application::internetReachability)
        .StaticProperty("isPlaying", &Application::isPlaying)
        .StaticProperty("isFocused", &Application::isFocused)
        .Function("Quit", &Application::Quit);
}

}  // namespace citadel::engine

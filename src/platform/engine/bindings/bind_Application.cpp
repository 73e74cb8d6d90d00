/*
 * Publishes application-wide facts and settings to Lua as static members of one class, along with
 * the enums that describe the platform and network. Scripts never need an instance: values are
 * read through static properties, and Quit is a plain function on the class. Of the properties,
 * only targetFrameRate can be written.
 */
#include "platform/engine/Application.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Application(lua::LuaState& state) {
    using namespace citadel::lua;
    // The empty name selects the global namespace, and the same builder then serves both enums and
    // the class.
    Namespace global(state, "");
    // Each pair ties the name scripts see to a C++ enumerator, so a new enumerator stays invisible
    // to Lua until it is listed here.
    global.Enum<DevicePlatform>("DevicePlatform", {{"Linux", DevicePlatform::Linux},
                                                   {"Windows", DevicePlatform::Windows},
                                                   {"MacOS", DevicePlatform::MacOS},
                                                   {"Android", DevicePlatform::Android},
                                                   {"IPhone", DevicePlatform::IPhone}});
    global.Enum<NetworkAccess>("NetworkAccess", {{"Offline", NetworkAccess::Offline},
                                                 {"MobileData", NetworkAccess::MobileData},
                                                 {"LocalNetwork", NetworkAccess::LocalNetwork}});
    // A lambda without a declared return type returns by value, so the wrapped folder, version and
    // identifier getters never pass a reference to the binding layer.
    global.Class<Application>("Application")
        .StaticProperty("dataFolder", [] { return Application::dataFolder(); })
        .StaticProperty("streamingFolder", [] { return Application::streamingFolder(); })
        .StaticProperty("persistentFolder", [] { return Application::persistentFolder(); })
        .StaticProperty("temporaryCacheFolder", [] { return Application::temporaryCacheFolder(); })
        .StaticProperty("platform", &Application::platform)
        .StaticProperty("isMobile", &Application::isMobile)
        .StaticProperty("version", [] { return Application::version(); })
        .StaticProperty("identifier", [] { return Application::identifier(); })
        .StaticProperty("targetFrameRate", &Application::targetFrameRate, &Application::SetTargetFrameRate)
        .StaticProperty("systemLanguage", &Application::systemLanguage)
        .StaticProperty("networkAccess", &Application::networkAccess)
        .StaticProperty("isPlaying", &Application::isPlaying)
        .StaticProperty("isFocused", &Application::isFocused)
        .Function("Quit", &Application::Quit);
}

}  // namespace citadel::engine

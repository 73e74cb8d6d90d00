// WebLoader for scripts. A script-made loader is stepped by the script's own
// calls (StartLoad, Step, ThreadRun), so its callbacks run on the main thread.
#include <optional>

#include "download/WebLoader.h"
#include "download/detail/Bindings.h"
#include "platform/engine/ScriptFiles.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaCallback.h"

namespace GameFramework::detail {

namespace {
// The callback fields are set by scripts and read as nil.
std::optional<bool> Unreadable(const WebLoader&) { return std::nullopt; }
}  // namespace

// Expected order in a script: construct, set the `OnUpdateProcess` and `OnUpdateError` fields,
// call `LoadAssets`, then step. The two callback fields are plain members written without
// `lockObj`, so replacing them while another thread steps the loader would be a data race.
void Bind_WebLoader(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    // The tuning numbers are atomics, hence the load and store lambdas. `Step` reads `readSize`
    // and `timeout` afresh for each burst, so a new value takes effect at the next read. `error`,
    // `isDone` and the two lengths have no setter and are read-only for scripts.
    Namespace(state, "GameFramework")
        .Class<WebLoader>("WebLoader")
        .Constructor<>()
        .Function("InitWebRequest", &WebLoader::InitWebRequest)
        .Method("LoadAssets", [](WebLoader& self, const std::string& url, std::string_view savePath,
                                 WebLoader::CompleteCallback onComplete, int bufferSize, int loadGap,
                                 bool immediatelyStart) {
            // A refused path raises its error before the loader is touched. With
            // `immediatelyStart` true the first request is made inside this call, which waits for
            // the answer's headers: up to about 11 s with the default time-out of 10000 ms plus
            // the extra second.
            self.LoadAssets(url, citadel::engine::ScriptPath(savePath, citadel::engine::ScriptAccess::Write),
                            std::move(onComplete), bufferSize, loadGap, immediatelyStart);
        })
        .Method("StartLoad", &WebLoader::StartLoad)
        .Method("ThreadRun", &WebLoader::ThreadRun)
        .Method("Step", &WebLoader::Step)
        .Method("Clear", &WebLoader::Clear)
        .Method("Pause", &WebLoader::Pause)
        .Property("readSize", [](const WebLoader& self) { return self.readSize.load(); },
                  [](WebLoader& self, int value) { self.readSize = value; })
        .Property("MaxReadSize", [](const WebLoader& self) { return self.MaxReadSize.load(); },
                  [](WebLoader& self, int value) { self.MaxReadSize = value; })
        .Property("timeout", [](const WebLoader& self) { return self.timeout.load(); },
                  [](WebLoader& self, int value) { self.timeout = value; })
        .Property("readSleep", [](const WebLoader& self) { return self.readSleep.load(); },
                  [](WebLoader& self, int value) { self.readSleep = value; })
        .Property("OnUpdateProcess", &Unreadable,
                  [](WebLoader& self, WebLoader::ProgressCallback call) { self.OnUpdateProcess = std::move(call); })
        .Property("OnUpdateError", &Unreadable,
                  [](WebLoader& self, WebLoader::ErrorCallback call) { self.OnUpdateError = std::move(call); })
        .Property("error", [](const WebLoader& self) { return self.error(); })
        .Property("isDone", [](const WebLoader& self) { return self.isDone(); })
        .Property("countLength", [](const WebLoader& self) { return self.countLength(); })
        .Property("currentLength", [](const WebLoader& self) { return self.currentLength(); });
}

}  // namespace GameFramework::detail

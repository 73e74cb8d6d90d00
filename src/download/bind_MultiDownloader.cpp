// MultiDownloader for scripts; its callbacks are called from Update, on the
// main thread. GetDownloader hands out the running downloader, whose pause,
// resume and cancel scripts may call directly. The target file must be one
// scripts may write (engine::ScriptPath).
#include "download/MultiDownloader.h"
#include "download/detail/Bindings.h"
#include "platform/engine/ScriptFiles.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaCallback.h"

namespace GameFramework::detail {

void Bind_MultiDownloader(citadel::lua::LuaState& state) {
    using citadel::http::DownloadSettings;
    using citadel::http::SegmentedDownload;
    using namespace citadel::lua;
    using M = MultiDownloader;
    Namespace(state, "GameFramework")
        .Class<SegmentedDownload>("SegmentedDownload")
        .Method("Cancel", &SegmentedDownload::Cancel)
        .Method("Pause", &SegmentedDownload::Pause)
        .Method("Resume", &SegmentedDownload::Resume)
        .Method("IsPaused", &SegmentedDownload::IsPaused)
        .Method("IsDone", &SegmentedDownload::IsDone);
    Namespace(state, "GameFramework")
        .Class<MultiDownloader>("MultiDownloader")
        .Function("Init", &M::Init)
        .Function("Download",
                  [](const std::string& url, std::string_view savePath, M::CompleteCallback onCom,
                     DownloadSettings* cfg) {
                      using citadel::engine::ScriptAccess;
                      return M::Download(url, citadel::engine::ScriptPath(savePath, ScriptAccess::Write),
                                         std::move(onCom), cfg ? cfg->Clone() : nullptr);
                  })
        .Function("GetDownloader", &M::GetDownloader)
        .Function("AddDownloadProgress", &M::AddDownloadProgress)
        .Function("Stop", &M::Stop)
        .Function("Pause", &M::Pause)
        .Function("Resume", &M::Resume)
        .Function("Update", &M::Update)
        .StaticProperty("Default_Cfg", &M::Default_Cfg);
}

}  // namespace GameFramework::detail

// The multi-connection downloader's settings object as scripts see it:
// GameFramework.DownloadSettings() makes a fresh one with the defaults,
// `RequestConfiguration` is its per-request part (shared with it).
#include "download/detail/Bindings.h"
#include "platform/http/DownloadSettings.h"
#include "platform/lua/LuaBind.h"

namespace GameFramework::detail {

// The fields are bound as plain member pointers, so a value set by a script is stored as given; no
// range is checked in this binding.
void Bind_DownloadSettings(citadel::lua::LuaState& state) {
    using citadel::http::DownloadSettings;
    using citadel::http::RequestSettings;
    using namespace citadel::lua;
    // Has no constructor here: scripts obtain this type through `RequestConfiguration` of a
    // settings object, never on its own.
    Namespace(state, "GameFramework")
        .Class<RequestSettings>("RequestSettings")
        .Field("KeepAlive", &RequestSettings::KeepAlive)
        .Field("AllowAutoRedirect", &RequestSettings::AllowAutoRedirect)
        .Field("MaximumAutomaticRedirections", &RequestSettings::MaximumAutomaticRedirections)
        .Field("Timeout", &RequestSettings::Timeout)
        .Field("ProtocolVersion", &RequestSettings::ProtocolVersion)
        .Field("AutomaticDecompression", &RequestSettings::AutomaticDecompression)
        .Field("UserAgent", &RequestSettings::UserAgent);
    Namespace(state, "GameFramework")
        .Class<DownloadSettings>("DownloadSettings")
        .Constructor<>()
        .Field("ChunkCount", &DownloadSettings::ChunkCount)
        .Field("ParallelDownload", &DownloadSettings::ParallelDownload)
        .Field("ParallelCount", &DownloadSettings::ParallelCount)
        .Field("MinimumSizeOfChunking", &DownloadSettings::MinimumSizeOfChunking)
        .Field("BufferBlockSize", &DownloadSettings::BufferBlockSize)
        .Field("MaximumBytesPerSecond", &DownloadSettings::MaximumBytesPerSecond)
        .Field("MaxTryAgainOnFailover", &DownloadSettings::MaxTryAgainOnFailover)
        .Field("Timeout", &DownloadSettings::Timeout)
        .Field("CheckDiskSizeBeforeDownload", &DownloadSettings::CheckDiskSizeBeforeDownload)
        .Field("ReserveStorageSpaceBeforeStartingDownload", &DownloadSettings::ReserveStorageSpaceBeforeStartingDownload)
        .Field("RangeDownload", &DownloadSettings::RangeDownload)
        .Field("RangeLow", &DownloadSettings::RangeLow)
        .Field("RangeHigh", &DownloadSettings::RangeHigh)
        .Field("ClearPackageOnCompletionWithFailure", &DownloadSettings::ClearPackageOnCompletionWithFailure)
        .Field("MaximumMemoryBufferBytes", &DownloadSettings::MaximumMemoryBufferBytes)
        .Property("RequestConfiguration",
                  [](DownloadSettings& self) {
                      // The aliasing constructor of shared_ptr points at the member but shares
                      // ownership of the whole settings object. A script may thus keep the request
                      // part after dropping its parent, and writes such as
                      // `cfg.RequestConfiguration.Timeout = 5000` change `cfg` itself, not a copy.
                      // `shared_from_this` needs an object already owned by a shared_ptr,
                      // otherwise it throws; settings bound here must therefore never be held by
                      // value or by a raw owning pointer.
                      return std::shared_ptr<RequestSettings>(self.shared_from_this(), &self.RequestConfiguration);
                  })
        .Method("Clone", [](const DownloadSettings& self) { return self.Clone(); });
}

}  // namespace GameFramework::detail

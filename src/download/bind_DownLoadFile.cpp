// DownLoadFile for scripts: static operations and status fields, all
// fields readable and writable as the scripts poll and reset them.
#include "download/DownLoadFile.h"
#include "download/detail/Bindings.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaCallback.h"

namespace GameFramework::detail {

namespace {

template <class T>
auto Getter(std::atomic<T>& field) {
    return [&field]() { return field.load(); };
}
template <class T>
auto Setter(std::atomic<T>& field) {
    return [&field](T value) { field = value; };
}

}  // namespace

void Bind_DownLoadFile(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    using D = DownLoadFile;
    Namespace(state, "GameFramework")
        .Class<DownLoadFile>("DownLoadFile")
        .Function("DownLoadEx", &D::DownLoadEx)
        .Function("DownLoad", &D::DownLoad)
        .Function("StartDownThreader", &D::StartDownThreader)
        .Function("StopDownThreader", &D::StopDownThreader)
        .Function("Stop", &D::Stop)
        .Function("Pause", &D::Pause)
        .Function("CurDownUrl", &D::CurDownUrl)
        .Function("CurSavePath", &D::CurSavePath)
        .Function("GetLocalAssetPath", &D::GetLocalAssetPath)
        .Function("EngineRequestDownload", &D::EngineRequestDownload)
        .Function("StartDecompress", &D::StartDecompress)
        .Function("StartDecompressEx", &D::StartDecompressEx)
        .Function("StartDecompressThreader", &D::StartDecompressThreader)
        .Function("StopDecompressThreader", &D::StopDecompressThreader)
        .Function("StopDecompress", &D::StopDecompress)
        .StaticProperty("totalSize", Getter(D::totalSize), Setter(D::totalSize))
        .StaticProperty("curDownSize", Getter(D::curDownSize), Setter(D::curDownSize))
        .StaticProperty("downStatus", Getter(D::downStatus), Setter(D::downStatus))
        .StaticProperty("downError", &D::downError, &D::SetDownError)
        .StaticProperty("Time_Out", Getter(D::Time_Out), Setter(D::Time_Out))
        .StaticProperty("decompressSize", Getter(D::decompressSize), Setter(D::decompressSize))
        .StaticProperty("compressFileSize", Getter(D::compressFileSize), Setter(D::compressFileSize))
        .StaticProperty("curCompressFilePath", &D::curCompressFilePath, &D::SetCurCompressFilePath)
        .StaticProperty("decompressError", &D::decompressError, &D::SetDecompressError);
}

}  // namespace GameFramework::detail

// DownLoadFile for scripts: static operations and status fields, all
// fields readable and writable as the scripts poll and reset them. Download
// targets must be writable by scripts and archives readable, unpacking
// targets writable (engine::ScriptPath); anything else is a Lua error.
#include "download/DownLoadFile.h"
#include "download/detail/Bindings.h"
#include "platform/engine/ScriptFiles.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaCallback.h"

namespace GameFramework::detail {

namespace {

// Captures the atomic by reference, so each read from Lua sees the current value, not the one at
// binding time. The field must therefore outlive the Lua state; the static members passed below
// do.
template <class T>
auto Getter(std::atomic<T>& field) {
    return [&field]() { return field.load(); };
}
// Each assignment is one atomic store. A script line that adds to a field is a separate load and
// store, so a change made by another thread in between is overwritten.
template <class T>
auto Setter(std::atomic<T>& field) {
    return [&field](T value) { field = value; };
}

using citadel::engine::ScriptAccess;
using citadel::engine::ScriptPath;

}  // namespace

// Functions that take file paths are wrapped in lambdas that pass each path through `ScriptPath`;
// those without a checked path are bound directly. A new function with a path argument needs the
// same wrapping, or scripts could reach files outside the rule.
void Bind_DownLoadFile(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    using D = DownLoadFile;
    // The numeric status fields go through `Getter` and `Setter`; the error texts and the current
    // archive path use accessor functions of `DownLoadFile` instead.
    Namespace(state, "GameFramework")
        .Class<DownLoadFile>("DownLoadFile")
        .Function("DownLoadEx",
                  [](const std::string& url, std::string_view path, int sleep) {
                      // The path is resolved while the arguments are built, so a refused path
                      // raises its error before `DownLoadEx` runs and no download is begun.
                      return D::DownLoadEx(url, ScriptPath(path, ScriptAccess::Write), sleep);
                  })
        .Function("DownLoad",
                  [](const std::string& url, std::string_view path, int sleep) {
                      return D::DownLoad(url, ScriptPath(path, ScriptAccess::Write), sleep);
                  })
        .Function("StartDownThreader", &D::StartDownThreader)
        .Function("StopDownThreader", &D::StopDownThreader)
        .Function("Stop", &D::Stop)
        .Function("Pause", &D::Pause)
        .Function("CurDownUrl", &D::CurDownUrl)
        .Function("CurSavePath", &D::CurSavePath)
        .Function("GetLocalAssetPath", &D::GetLocalAssetPath)
        .Function("EngineRequestDownload",
                  [](const std::string& url, std::string_view path, D::EngineRequestCallback onCom,
                     bool removeFileOnAbort) {
                      // The callback arrives by value and is moved on; the lambda must not use it
                      // after this call.
                      return D::EngineRequestDownload(url, ScriptPath(path, ScriptAccess::Write), std::move(onCom),
                                                      removeFileOnAbort);
                  })
        .Function("StartDecompress",
                  [](std::string_view path, std::string_view toPath, int sleep, std::int64_t minLength,
                     bool isOverWrite) {
                      // Both paths are checked before unpacking starts. C++ leaves the order of
                      // argument evaluation open, so when both are refused, either error may be
                      // the one reported. `minLength` is 64-bit, so 3 GiB (3221225472) fits,
                      // though it exceeds a 32-bit int.
                      return D::StartDecompress(ScriptPath(path, ScriptAccess::Read),
                                                ScriptPath(toPath, ScriptAccess::Write), sleep, minLength,
                                                isOverWrite);
                  })
        .Function("StartDecompressEx",
                  [](std::string_view path, std::string_view toPath, int sleep, std::int64_t minLength,
                     bool isOverWrite) {
                      // Keeps the same access rights as `StartDecompress`: read for the archive,
                      // write for the target. Change the two together.
                      return D::StartDecompressEx(ScriptPath(path, ScriptAccess::Read),
                                                  ScriptPath(toPath, ScriptAccess::Write), sleep, minLength,
                                                  isOverWrite);
                  })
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

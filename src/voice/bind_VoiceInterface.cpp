// VoiceInterface for scripts. The engine itself is no script object:
// `VoiceEngine` reads true while one is signed in, nil otherwise.
#include <optional>

#include "core/runtime/Tick.h"
#include "platform/lua/LuaBind.h"
#include "voice/VoiceInterface.h"
#include "voice/detail/Bindings.h"

namespace citadel::voice::detail {

// Registers the class in one Lua state. No constructor is bound, so scripts reach the object
// through GetIns, while Dispose, OnApplicationPause and recordingSource stay with native code. The
// strings are the names scripts use: renaming a C++ member only needs its pointer changed here,
// but changing a string breaks the scripts that use it.
void Bind_VoiceInterface(lua::LuaState& state) {
    using namespace citadel::lua;
    using V = ::VoiceInterface;
    // Most entries pass a plain member pointer. VoiceEngine goes through a lambda instead, because
    // the member is a unique_ptr and cannot be copied out to a script. The lambda gives an empty
    // optional rather than false when there is no engine, and it has no setter, so a script can
    // test for a sign-in but is given no way to replace the engine.
    Namespace(state, "")
        .Class<V, Common::Utils::Tick>("VoiceInterface")
        .Function("GetIns", &V::GetIns)
        .Method("Init", &V::Init)
        .Method("SetLuaCallback", &V::SetLuaCallback)
        .Method("Login", &V::Login)
        .Method("Logout", &V::Logout)
        .Method("Update", &V::Update)
        .Method("RecordStart", &V::RecordStart)
        .Method("RecordStop", &V::RecordStop)
        .Method("UnloadVoice", &V::UnloadVoice)
        .Method("DownloadRecordedFile", &V::DownloadRecordedFile)
        .Method("PlayVoice", &V::PlayVoice)
        .Method("PlayVoiceFile", &V::PlayVoiceFile)
        .Method("StopPlayVoice", &V::StopPlayVoice)
        .Method("SpeechToText", &V::SpeechToText)
        .Method("SpeechTranslate", &V::SpeechTranslate)
        .Method("SpeechFileTranslate", &V::SpeechFileTranslate)
        .Method("TextTranslate", &V::TextTranslate)
        .Property("VoiceEngine",
                  [](const V& self) { return self.VoiceEngine ? std::optional<bool>(true) : std::nullopt; })
        .Field("_appid", &V::_appid)
        .Field("_appKey", &V::_appKey)
        .Field("_serverURL", &V::_serverURL)
        .Field("isAdd", &V::isAdd)
        .Field("filePath", &V::filePath)
        .Field("isRecording", &V::isRecording)
        .Field("m_fileid", &V::m_fileid)
        .Field("curPlayVoiceId", &V::curPlayVoiceId)
        .Field("unloadEnd", &V::unloadEnd)
        .Field("speechToTextEnd", &V::speechToTextEnd)
        .Field("playEnd", &V::playEnd)
        .Field("speechTranslateEnd", &V::speechTranslateEnd)
        .Field("textTranslateEnd", &V::textTranslateEnd)
        .Field("speechFileTranslateEnd", &V::speechFileTranslateEnd)
        .Field("downloadRecordFileEnd", &V::downloadRecordFileEnd)
        .Field("s_strLog", &V::s_strLog)
        .Field("userId", &V::userId)
        .Field("cachePath", &V::cachePath);
}

}  // namespace citadel::voice::detail

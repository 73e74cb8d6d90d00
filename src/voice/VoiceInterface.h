// The scripts' one object for voice messages: signs in to the voice engine,
// records into the temporary cache, uploads, downloads and plays messages by
// their file id, and asks for speech to text and translations. The engine
// reports every result from its poll, which this tick runs once a frame, and
// each report becomes a call of one of the seven script callbacks, so every
// script call happens on the main thread.
//
// A callback that is not set when its event arrives is skipped with a log
// line. A sign-in that fails, at once or when the message key is refused,
// drops the engine, so the next Login tries again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/runtime/Tick.h"
#include "platform/engine/Component.h"
#include "platform/lua/LuaState.h"
#include "platform/voice/VoiceEngine.h"

class VoiceInterface : public Common::Utils::Tick {
public:
    using ScriptFunction = citadel::lua::LuaRef;

    // The instance, made (and ticked from then on) on first use.
    static std::shared_ptr<VoiceInterface> GetIns();
    // Drops the instance and its engine; the next GetIns makes a new one.
    static void Dispose();

    VoiceInterface();
    ~VoiceInterface() override;

    int Init(const std::string& appid, const std::string& appKey, const std::string& serverURL);
    void SetLuaCallback(ScriptFunction unloadEnd, ScriptFunction speechToTextEnd, ScriptFunction playEnd,
                        ScriptFunction speechTranslateEnd, ScriptFunction textTranslateEnd,
                        ScriptFunction speechFileTranslateEnd, ScriptFunction downloadRecordFileEnd);
    int Login(const std::string& uid, int mode, int maxTime);
    void Logout() {}

    void Update(float delay) override;

    std::optional<std::string> RecordStart();
    std::optional<std::vector<std::string>> RecordStop();
    void UnloadVoice(const std::string& path);
    void DownloadRecordedFile(const std::string& fileID);
    bool PlayVoice(const std::string& fileID);
    bool PlayVoiceFile(const std::string& path);
    bool StopPlayVoice();
    void SpeechToText(const std::string& fileID);
    void SpeechTranslate(const std::string& fileID, const std::string& srcLang, const std::string& targetLang);
    void SpeechFileTranslate(const std::string& path, const std::string& srcLang, const std::string& targetLang);
    void TextTranslate(const std::string& text, const std::string& srcLang, const std::string& targetLang);

    // Holds the engine while the application is paused.
    void OnApplicationPause(bool paused);

    // The signed-in engine, or none.
    std::unique_ptr<citadel::voice::VoiceEngine> VoiceEngine;
    std::string _appid, _appKey, _serverURL;
    bool isAdd = false;
    std::string filePath;
    bool isRecording = false;
    std::string m_fileid;
    std::optional<std::string> curPlayVoiceId;
    ScriptFunction unloadEnd, speechToTextEnd, playEnd, speechTranslateEnd, textTranslateEnd,
        speechFileTranslateEnd, downloadRecordFileEnd;
    std::string s_strLog, userId;
    std::string cachePath;
    // Where recordings take their sound from; when none, the build setting
    // "voice_input" ("speech:<phrase>" or "wav:<path>"), else the engine's default.
    std::optional<citadel::voice::RecordingSource> recordingSource;

private:
    citadel::voice::VoiceEvents _Events();
    void _WatchApplicationPause();
    // The cache file of message `fileID`; none for an id that would leave
    // the cache folder.
    std::optional<std::string> _CacheFile(const std::string& fileID) const;

    void _OnApplyMessageKeyComplete(int code);
    void _OnUploadReccordFileComplete(int code, const std::string& filepath, const std::string& fileid);
    void _OnDownloadRecordFileComplete(int code, const std::string& filepath, const std::string& fileid);
    void _OnPlayRecordFilComplete(int code, const std::string& filepath);
    void _OnSpeechToText(int code, const std::string& fileID, const std::string& result);
    void _OnSpeechTranslate(int code, const std::string& srcText, const std::string& targetText,
                            const std::string& targetFileID, const std::string& srcFileDuration);
    void _OnTextTranslate(int code, const std::string& srcLang, const std::string& srcText,
                          const std::string& targetLang, const std::string& targetText);
    void _OnSpeechFileTranslate(int code, const std::string& srcText, const std::string& targetText,
                                const std::string& path, const std::string& srcFileDuration);

    citadel::engine::Handle<citadel::engine::Component> _pauseWatch;
};

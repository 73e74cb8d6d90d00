/*
 * Keeps a single voice chat object that scripts drive: it records, uploads, downloads, plays and
 * translates messages through one engine and reports outcomes to script callbacks. Init must store
 * the account before Login, which builds the engine and keeps it only when sign-in is accepted.
 * Requests then go to the engine, and results come back while Update polls it, through handlers
 * that log them and call the matching script function. Recordings and downloads share one cache
 * folder, which lets PlayVoice skip the download of a file already there. Dispose drops engine,
 * callbacks and pause watcher together, and the next GetIns starts afresh.
 */
#include "voice/VoiceInterface.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

#include "platform/engine/Application.h"
#include "platform/engine/BuildSettings.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/GameObject.h"
#include "platform/voice/VoiceInput.h"

namespace {

using citadel::engine::EngineLog;
using namespace std::chrono_literals;
namespace voice = citadel::voice;

constexpr int kNoEngine = -1000;
// Time limits handed to the engine with sign-in and with the requests it answers later; recording
// and playing take none.
constexpr auto kSignInTimeout = 15000ms;
constexpr auto kUploadTimeout = 15000ms;
constexpr auto kDownloadTimeout = 10000ms;
constexpr auto kSpeechToTextTimeout = 6000ms;
constexpr auto kTranslateTimeout = 10000ms;

// The one slot for the instance, returned by reference so that GetIns can fill it and Dispose can
// empty it. The local static is created on first use, so static initialisation order does not
// matter. Nothing here locks the slot, so GetIns and Dispose belong on one thread.
std::shared_ptr<VoiceInterface>& Instance() {
    static std::shared_ptr<VoiceInterface> instance;
    return instance;
}

// Tells its owner when the application pauses and resumes.
class PauseWatch : public citadel::engine::Component {
public:
    std::function<void(bool)> onPause;
    std::string TypeName() const override { return "VoiceInterfacePauseWatch"; }

protected:
    void OnPause(bool paused) override {
        // Empty until _WatchApplicationPause sets it, and calling an empty std::function would
        // throw std::bad_function_call.
        if (onPause) onPause(paused);
    }
};

// The local time as a count of 100 ns steps since 1601, the name of a
// recording.
std::string LocalFileTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // The broken-down time is needed for its tm_gmtoff alone. localtime_r writes into this local
    // variable rather than into the shared buffer that localtime uses.
    localtime_r(&seconds, &local);
    constexpr std::int64_t kStepsFrom1601To1970 = 116444736000000000;
    const auto steps = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
                           now.time_since_epoch())
                           .count();
    // The zone offset is in seconds, hence the factor 10000000. At the start of 1970 in a zone one
    // hour ahead of UTC this gives 0 + 36000000000 + 116444736000000000 = 116444772000000000.
    return std::to_string(steps + std::int64_t{local.tm_gmtoff} * 10000000 + kStepsFrom1601To1970);
}

// Calls a script callback, or logs that it is not set. A failing script
// is logged; the event handling goes on.
template <class... A>
void CallScript(const VoiceInterface::ScriptFunction& fn, const char* name, const A&... args) {
    // Covers scripts that set just some of the callbacks, and the empty ones that Dispose leaves
    // behind.
    if (!fn.IsFunction()) {
        EngineLog::LogWarning(fmt::format("VoiceInterface: {} is not set, skipped", name));
        return;
    }
    // Stopping the exception here also lets a handler that makes two calls, as the download's
    // does, still make the second one.
    try {
        fn.Call(args...);
    } catch (const std::exception&) {
        EngineLog::LogException(std::current_exception(), name);
    }
}

// Takes the place of the file id when an upload fails, so that the code stays the third argument.
const std::optional<std::string> kNone;

// The build setting naming what recordings hear on a host without a
// microphone: "speech:<phrase>" or "wav:<path>".
constexpr std::string_view kInputSetting = "voice_input";

// Gives nullopt both for an absent setting and for one that does not parse; only the second is
// logged. Login then leaves the engine's recording source alone.
std::optional<voice::RecordingSource> SettingSource() {
    const std::string setting = citadel::engine::BuildSettings::Get(kInputSetting);
    if (setting.empty()) return std::nullopt;
    auto source = voice::ParseRecordingSource(setting);
    if (!source)
        EngineLog::LogWarning(fmt::format("VoiceInterface: the build setting {} is neither \"speech:<phrase>\" nor "
                                          "\"wav:<path>\"; recordings hear the engine's default",
                                          kInputSetting));
    return source;
}

}  // namespace

std::shared_ptr<VoiceInterface> VoiceInterface::GetIns() {
    auto& instance = Instance();
    // The instance has to be held by a shared_ptr from the start, because _Events calls
    // shared_from_this.
    if (!instance) instance = Common::Utils::Tick::New<VoiceInterface>();
    return instance;
}

// A second call finds the slot empty and does nothing. Whoever still holds the old object keeps it
// alive without an engine, so its requests are dropped or return false or nullopt.
void VoiceInterface::Dispose() {
    auto& instance = Instance();
    if (!instance) return;
    // The tick manager lets go of the instance only in its next pass: the
    // script functions go now, with the state that may be closing.
    instance->isValid = false;
    instance->VoiceEngine.reset();
    instance->SetLuaCallback({}, {}, {}, {}, {}, {}, {});
    // The handle can give null, so it is tested first. The whole object is destroyed, not the
    // component alone, because it was marked to survive scene loads and would otherwise stay
    // behind.
    if (auto* watch = instance->_pauseWatch.Get()) citadel::engine::Object::DestroyNow(watch->gameObject());
    instance.reset();
}

// The trailing slash lets RecordStart and _CacheFile build paths by plain concatenation. The
// folder itself is created by Login.
VoiceInterface::VoiceInterface() : cachePath(citadel::engine::Application::temporaryCacheFolder() + "/") {
    _WatchApplicationPause();
}

VoiceInterface::~VoiceInterface() = default;

void VoiceInterface::_WatchApplicationPause() {
    auto* object = citadel::engine::GameObject::Create("VoiceInterface");
    object->SetObjectFlags(citadel::engine::ObjectFlags::UnlistedUnsaved);
    // Without this a scene load would destroy the object, and pauses would no longer be reported.
    citadel::engine::Object::KeepAcrossLoads(object);
    auto* watch = object->AddComponent<PauseWatch>();
    // Captures no pointer to the instance but looks the slot up on each event. A pause that
    // arrives during construction, before GetIns has filled the slot, or after Dispose finds it
    // empty and is ignored.
    watch->onPause = [](bool paused) {
        if (auto& instance = Instance()) instance->OnApplicationPause(paused);
    };
    _pauseWatch = watch;
}

// Before a successful Login there is no engine to pause, and the event is not remembered for a
// later one.
void VoiceInterface::OnApplicationPause(bool paused) {
    if (!VoiceEngine) return;
    if (paused) {
        VoiceEngine->Pause();
    } else {
        VoiceEngine->Resume();
    }
}

// Stores the values for the next Login and returns 0 without checking them. An existing engine
// keeps what it was given, so a change takes effect only once that engine is gone and Login runs
// again.
int VoiceInterface::Init(const std::string& appid, const std::string& appKey, const std::string& serverURL) {
    _appid = appid;
    _appKey = appKey;
    _serverURL = serverURL;
    return 0;
}

// Replaces all seven callbacks at once; an empty argument clears the earlier function. The
// arguments share one type and are told apart by position alone, so a swapped pair would compile
// unnoticed.
void VoiceInterface::SetLuaCallback(ScriptFunction unload, ScriptFunction speechToText, ScriptFunction play,
                                    ScriptFunction speechTranslate, ScriptFunction textTranslate,
                                    ScriptFunction speechFileTranslate, ScriptFunction downloadRecordFile) {
    unloadEnd = std::move(unload);
    speechToTextEnd = std::move(speechToText);
    playEnd = std::move(play);
    speechTranslateEnd = std::move(speechTranslate);
    textTranslateEnd = std::move(textTranslate);
    speechFileTranslateEnd = std::move(speechFileTranslate);
    downloadRecordFileEnd = std::move(downloadRecordFile);
}

// Returns 0 at once when an engine exists, even for a different uid, so another account can sign
// in only after that engine is gone.
int VoiceInterface::Login(const std::string& uid, int mode, int /*maxTime*/) {
    if (VoiceEngine) return 0;
    // Held locally until sign-in is accepted, so a failed attempt is destroyed on return and
    // VoiceEngine stays null.
    auto engine = std::make_unique<voice::VoiceEngine>();
    engine->SetServer(_serverURL);
    int code = engine->SetAccount(_appid, _appKey, uid);
    (void)mode;  // the engine records messages in every mode
    // Set before SignIn so that the answer, reported through keyApplied, finds its handler.
    engine->SetEvents(_Events());
    isAdd = true;
    // A source set on the instance wins, and the build setting is then not even read. With
    // neither, the engine keeps its own default.
    if (const auto source = recordingSource ? recordingSource : SettingSource()) engine->SetRecordingSource(*source);
    // Skipped when SetAccount failed, so the code logged and returned is that of the first failing
    // step. Success here is provisional: _OnApplyMessageKeyComplete can still drop the engine
    // later.
    if (code == voice::kVoiceOk) code = engine->SignIn(kSignInTimeout);
    std::error_code ignored;
    // An existing folder is no error, and a failure to create it does not change the result of the
    // login.
    std::filesystem::create_directories(cachePath, ignored);
    EngineLog::Log(fmt::format("VoiceInterface Login code={}", code));
    // A refused account is not kept: the next Login starts again.
    if (code == voice::kVoiceOk) VoiceEngine = std::move(engine);
    return code;
}

// Handlers run inside Poll and one of them can reset VoiceEngine, so code added after this call
// must test the pointer again.
void VoiceInterface::Update(float /*delay*/) {
    if (VoiceEngine) VoiceEngine->Poll();
}

// Three outcomes share the return type: nullopt while already recording or without an engine, the
// engine's code as decimal text when it refuses to start, and the path of the new file on success.
// A value alone therefore does not mean that recording has begun.
std::optional<std::string> VoiceInterface::RecordStart() {
    if (isRecording) {
        EngineLog::Log("RecordStart error : isRecording");
        return std::nullopt;
    }
    if (!VoiceEngine) {
        EngineLog::Log("RecordStart error :  voiceEngine is null");
        return std::nullopt;
    }
    // With cachePath "/tmp/v/" and a time of 116444772000000000 the file is
    // "/tmp/v/116444772000000000.amr". The path is kept in a member because RecordStop measures
    // and returns it.
    filePath = fmt::format("{0}{1}.amr", cachePath, LocalFileTime());
    if (const int code = VoiceEngine->StartRecording(filePath); code != voice::kVoiceOk) return std::to_string(code);
    // Set only after the engine has accepted, so a refused start can be tried again.
    isRecording = true;
    return filePath;
}

// Returns two strings, the path and the length in seconds; a recording of 2.5 seconds gives "2.5"
// as the second. It does not test isRecording, so a call without a running recording still stops
// the engine and answers for the last path.
std::optional<std::vector<std::string>> VoiceInterface::RecordStop() {
    if (!VoiceEngine) {
        EngineLog::Log("RecordStop error :  voiceEngine is null");
        return std::nullopt;
    }
    isRecording = false;
    VoiceEngine->StopRecording();
    // The length is read from the file itself, so recording has to be stopped first. A file whose
    // length cannot be determined counts as 0 seconds.
    const double seconds = voice::VoiceEngine::FileSeconds(filePath).value_or(0.0);
    return std::vector<std::string>{filePath, fmt::format("{}", seconds)};
}

// Without an engine nothing is sent and unloadEnd is not called. Otherwise the outcome arrives in
// _OnUploadReccordFileComplete.
void VoiceInterface::UnloadVoice(const std::string& path) {
    if (VoiceEngine) VoiceEngine->Upload(path, kUploadTimeout);
}

// Fetches into the folder where PlayVoice looks first. curPlayVoiceId is left alone, so a
// PlayVoice call still waiting for its own download is not cancelled.
void VoiceInterface::DownloadRecordedFile(const std::string& fileID) {
    if (VoiceEngine) VoiceEngine->Download(fileID, cachePath, kDownloadTimeout);
}

// Accepts a bare file name only, which keeps the lookup in the cache folder. With cachePath
// "/tmp/v/", "abc" gives "/tmp/v/abc", while "a/b" and "/abc" have a parent path and give nullopt,
// as do ".", ".." and an empty id. Whether the file exists is left to the caller.
std::optional<std::string> VoiceInterface::_CacheFile(const std::string& fileID) const {
    const std::filesystem::path id(fileID);
    if (fileID.empty() || fileID == "." || fileID == ".." || id.has_parent_path() || id.is_absolute()) {
        return std::nullopt;
    }
    return cachePath + fileID;
}

// True means that the request was passed on, not that sound has started; how playback ended is
// told through playEnd.
bool VoiceInterface::PlayVoice(const std::string& fileID) {
    if (!VoiceEngine) {
        EngineLog::Log("PlayVoice error :  voiceEngine is null");
        return false;
    }
    // Forgets the id that an earlier call was waiting for, so that its download does not cut into
    // this playback when it finishes.
    curPlayVoiceId.reset();
    const auto file = _CacheFile(fileID);
    std::error_code ignored;
    // A file system error counts as not cached and leads to a download instead of an exception.
    if (file && std::filesystem::exists(*file, ignored)) {
        VoiceEngine->StopPlaying();
        VoiceEngine->Play(*file);
        return true;
    }
    // An unsafe id is refused by the download, reported through its event.
    curPlayVoiceId = fileID;
    // The id is stored before the request so that _OnDownloadRecordFileComplete can recognise the
    // file and start playing it.
    VoiceEngine->Download(fileID, cachePath, kDownloadTimeout);
    return true;
}

// Plays the given path as it stands, with no cache lookup and no download. Like PlayVoice, it
// first gives up a play still waiting for its download.
bool VoiceInterface::PlayVoiceFile(const std::string& path) {
    if (!VoiceEngine) {
        EngineLog::Log("PlayVoiceFile error :  voiceEngine is null");
        return false;
    }
    curPlayVoiceId.reset();
    VoiceEngine->StopPlaying();
    VoiceEngine->Play(path);
    return true;
}

// False means that there is no engine, not that nothing was playing.
bool VoiceInterface::StopPlayVoice() {
    if (!VoiceEngine) {
        EngineLog::Log("StopPlayVoice error :  voiceEngine is null");
        return false;
    }
    VoiceEngine->StopPlaying();
    return true;
}

// Without an engine the request is dropped and speechToTextEnd is never called for it. The
// translation requests below behave the same way, while PlayVoice tells its caller through the
// return value.
void VoiceInterface::SpeechToText(const std::string& fileID) {
    if (VoiceEngine) VoiceEngine->SpeechToText(fileID, 0, kSpeechToTextTimeout);
}

void VoiceInterface::SpeechTranslate(const std::string& fileID, const std::string& srcLang,
                                     const std::string& targetLang) {
    EngineLog::Log(fmt::format("SpeechTranslate fileID={0}, srcLang={1}, targetLang={2}", fileID, srcLang, targetLang));
    if (VoiceEngine) VoiceEngine->SpeechTranslate(fileID, srcLang, targetLang, kTranslateTimeout);
}

void VoiceInterface::SpeechFileTranslate(const std::string& path, const std::string& srcLang,
                                         const std::string& targetLang) {
    EngineLog::Log(
        fmt::format("SpeechFileTranslate filePath={0}, srcLang={1}, targetLang={2}", path, srcLang, targetLang));
    // Takes a local path where SpeechTranslate takes a file id, and answers through a callback of
    // its own, speechFileTranslateEnd.
    if (VoiceEngine) VoiceEngine->SpeechFileTranslate(path, srcLang, targetLang, kTranslateTimeout);
}

void VoiceInterface::TextTranslate(const std::string& text, const std::string& srcLang,
                                   const std::string& targetLang) {
    EngineLog::Log(fmt::format("TextTranslate text={0}, srcLang={1}, targetLang={2}", text, srcLang, targetLang));
    if (VoiceEngine) VoiceEngine->TranslateText(text, srcLang, targetLang, kTranslateTimeout);
}

// The handlers look the instance up again on every event, so an engine
// outliving a disposed instance calls nobody.
voice::VoiceEvents VoiceInterface::_Events() {
    voice::VoiceEvents events;
    // The instance owns the engine and the engine holds these handlers, so a shared pointer would
    // form a cycle that keeps both alive. shared_from_this works only once a shared_ptr holds the
    // instance, so this cannot be called from the constructor.
    auto self = std::weak_ptr<VoiceInterface>(std::static_pointer_cast<VoiceInterface>(shared_from_this()));
    // Turns a member function into an event handler that forwards whatever arguments the event
    // has, so the method's parameters must match the event's.
    auto with = [self](auto handler) {
        return [self, handler](const auto&... args) {
            // The locked pointer keeps the instance alive until the handler returns, even when a
            // script calls Dispose meanwhile.
            if (auto me = self.lock()) ((*me).*handler)(args...);
        };
    };
    events.keyApplied = with(&VoiceInterface::_OnApplyMessageKeyComplete);
    events.uploaded = with(&VoiceInterface::_OnUploadReccordFileComplete);
    events.downloaded = with(&VoiceInterface::_OnDownloadRecordFileComplete);
    events.played = with(&VoiceInterface::_OnPlayRecordFilComplete);
    events.speechToText = with(&VoiceInterface::_OnSpeechToText);
    events.speechTranslated = with(&VoiceInterface::_OnSpeechTranslate);
    events.textTranslated = with(&VoiceInterface::_OnTextTranslate);
    events.speechFileTranslated = with(&VoiceInterface::_OnSpeechFileTranslate);
    return events;
}

// Settles the sign-in that Login began. The outcome is logged and no script callback hears of it;
// after a failure, requests behave as they did before Login.
void VoiceInterface::_OnApplyMessageKeyComplete(int code) {
    EngineLog::Log("OnApplyMessageKeyComplete");
    if (code == voice::kKeyApplied) {
        EngineLog::Log(fmt::format("OnApplyMessageKeyComplete ok  {}", voice::VoiceCodeName(code)));
        return;
    }
    EngineLog::Log(fmt::format("OnApplyMessageKeyComplete error : {}", voice::VoiceCodeName(code)));
    // Not signed in after all: the engine goes (the poll that called us
    // ends at once), and the next Login starts again.
    VoiceEngine.reset();
}

// Calls unloadEnd with the path and file id on success, and with the path, an empty value and the
// code on failure. There is no leading success flag as in the other callbacks, so scripts have to
// look at the second argument.
void VoiceInterface::_OnUploadReccordFileComplete(int code, const std::string& filepath, const std::string& fileid) {
    EngineLog::Log("OnUploadReccordFileComplete");
    if (code == voice::kUploadDone) {
        EngineLog::Log(fmt::format("OnUploadReccordFileComplete succ, filepath:{0} fileid len={1} fileid:{2} fileid len={1}",
                                   filepath, fileid.size(), fileid));
        // Holds the id of the latest upload that succeeded; a failed one leaves it unchanged.
        m_fileid = fileid;
        CallScript(unloadEnd, "unloadEnd", filepath, fileid);
        return;
    }
    EngineLog::Log(fmt::format("OnUploadReccordFileComplete err, filepath:{0} fileid:{1}", filepath, fileid));
    CallScript(unloadEnd, "unloadEnd", filepath, kNone, code);
}

void VoiceInterface::_OnDownloadRecordFileComplete(int code, const std::string& filepath,
                                                   const std::string& fileid) {
    EngineLog::Log("OnDownloadRecordFileComplete");
    if (code != voice::kDownloadDone) {
        EngineLog::Log("OnDownloadRecordFileComplete error");
        CallScript(playEnd, "playEnd", false);
        // What follows the flag depends on it: the code after false, the path and file id after
        // true.
        CallScript(downloadRecordFileEnd, "downloadRecordFileEnd", false, code);
        return;
    }
    EngineLog::Log(fmt::format("OnDownloadRecordFileComplete succ, filepath:{0} fileid:{1}", filepath, fileid));
    // Starts playback when the file is the one PlayVoice is waiting for. An unset curPlayVoiceId
    // is unequal to every string, even an empty one, and a later play request has cleared or
    // replaced the id. In this case playEnd is left to _OnPlayRecordFilComplete.
    if (VoiceEngine && curPlayVoiceId == fileid) {
        VoiceEngine->StopPlaying();
        VoiceEngine->Play(filepath);
    } else {
        CallScript(playEnd, "playEnd", false);
    }
    CallScript(downloadRecordFileEnd, "downloadRecordFileEnd", true, filepath, fileid);
}

// Serves PlayVoice and PlayVoiceFile alike. The script gets just the flag; path and code are not
// passed on, so it has to remember what it asked to play.
void VoiceInterface::_OnPlayRecordFilComplete(int code, const std::string& filepath) {
    EngineLog::Log("OnPlayRecordFilComplete");
    if (code == voice::kPlayDone) {
        EngineLog::Log(fmt::format("OnPlayRecordFilComplete succ, filepath:{}", filepath));
        CallScript(playEnd, "playEnd", true);
        return;
    }
    EngineLog::Log("OnPlayRecordFilComplete error");
    CallScript(playEnd, "playEnd", false);
}

// The file id comes second in both outcomes, which lets a script match the answer to its request.
// The third argument is the recognised text on success and the numeric code on failure.
void VoiceInterface::_OnSpeechToText(int code, const std::string& fileID, const std::string& result) {
    EngineLog::Log("OnSpeechToText");
    if (code == voice::kSpeechToTextDone) {
        EngineLog::Log(fmt::format("OnSpeechToText succ, result:{}", result));
        CallScript(speechToTextEnd, "speechToTextEnd", true, fileID, result);
        return;
    }
    EngineLog::Log(fmt::format("OnSpeechToText error,{}", voice::VoiceCodeName(code)));
    CallScript(speechToTextEnd, "speechToTextEnd", false, fileID, code);
}

// The script receives the source text and the translation; targetFileID and srcFileDuration are
// logged and go no further. On failure the code takes the second place, where success has the
// source text, so the flag must be tested first.
void VoiceInterface::_OnSpeechTranslate(int code, const std::string& srcText, const std::string& targetText,
                                        const std::string& targetFileID, const std::string& srcFileDuration) {
    EngineLog::Log(fmt::format("OnSpeechTranslate code={} srcText={} targetText={} targetFileID={} srcFileDuration={}",
                               code, srcText, targetText, targetFileID, srcFileDuration));
    if (code == voice::kTranslateDone) {
        CallScript(speechTranslateEnd, "speechTranslateEnd", true, srcText, targetText);
        return;
    }
    CallScript(speechTranslateEnd, "speechTranslateEnd", false, code);
}

// Passes the same five arguments in both outcomes, unlike the two speech translations. The script
// therefore learns of a failure from the flag alone, and the code appears only in the log.
void VoiceInterface::_OnTextTranslate(int code, const std::string& srcLang, const std::string& srcText,
                                      const std::string& targetLang, const std::string& targetText) {
    EngineLog::Log(fmt::format("OnTextTranslate code={} srcLang={} srcText={} targetLang={} targetText={}", code,
                               srcLang, srcText, targetLang, targetText));
    const bool ok = code == voice::kTranslateDone;
    if (!ok) EngineLog::Log(fmt::format("OnSpeechTranslate error,{}", voice::VoiceCodeName(code)));
    CallScript(textTranslateEnd, "textTranslateEnd", ok, srcLang, srcText, targetLang, targetText);
}

// The path comes second in both outcomes, so that answers can be matched to requests. After it
// come the two texts on success or the code on failure; the duration is only logged.
void VoiceInterface::_OnSpeechFileTranslate(int code, const std::string& srcText, const std::string& targetText,
                                            const std::string& path, const std::string& srcFileDuration) {
    EngineLog::Log(fmt::format("OnSpeechFileTranslate code={} srcText={} targetText={} filePath={} srcFileDuration={}",
                               code, srcText, targetText, path, srcFileDuration));
    if (code == voice::kTranslateDone) {
        CallScript(speechFileTranslateEnd, "speechFileTranslateEnd", true, path, srcText, targetText);
        return;
    }
    CallScript(speechFileTranslateEnd, "speechFileTranslateEnd", false, path, code);
}

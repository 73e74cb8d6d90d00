// The voice-chat engine: an account signed in to the voice service, a
// recorder that writes AMR-NB ".amr" files, and requests to the service
// (upload, download by file id, speech to text, text translation), each
// with its own time-out and a completion code.
//
// Nothing calls back on its own: the HTTP worker moves the bytes, and the
// engine looks at its requests only inside Poll, which the owner calls once
// a frame on the main thread. Every result, a refusal made at once included,
// reaches its event handler from Poll, so handlers never run on another
// thread or inside the call that started the request.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/AudioSource.h"
#include "platform/http/HttpClient.h"
#include "platform/voice/VoiceInput.h"

namespace citadel::voice {

// Completion codes. The first six are the successes the callers test for;
// the failures below are passed through to them unchanged.
enum VoiceCode : int {
    kVoiceOk = 0,
    kKeyApplied = 12289,
    kUploadDone = 12293,
    kDownloadDone = 12295,
    kPlayDone = 12297,
    kSpeechToTextDone = 16385,
    kTranslateDone = 40961,

    kNotSignedIn = 4097,
    kBusy = 4098,
    kNotRecording = 4099,
    kFileError = 4100,
    kUnsafeFileId = 4101,
    kNetworkError = 4102,
    kTimedOut = 4103,
    kRefused = 4104,     // the service answered with an error status
    kBadAnswer = 4105,   // the service's answer could not be read
    kInputError = 4106,  // the recording input (file or synthesiser) failed
    kPlaybackError = 4107,  // the player was destroyed while it played
};

// A short name of `code` for log lines ("kUploadDone" -> "UploadDone").
std::string_view VoiceCodeName(int code);

struct VoiceEvents {
    std::function<void(int code)> keyApplied;
    std::function<void(int code, const std::string& path)> played;
    std::function<void(int code, const std::string& path, const std::string& fileId)> uploaded;
    std::function<void(int code, const std::string& path, const std::string& fileId)> downloaded;
    std::function<void(int code, const std::string& fileId, const std::string& text)> speechToText;
    std::function<void(int code, const std::string& srcLang, const std::string& srcText,
                       const std::string& targetLang, const std::string& targetText)>
        textTranslated;
    // Speech of a message on the service, or of a local file, into text,
    // that text translated, and the translation spoken as a new message.
    std::function<void(int code, const std::string& srcText, const std::string& targetText,
                       const std::string& targetFileId, const std::string& srcSeconds)>
        speechTranslated;
    std::function<void(int code, const std::string& srcText, const std::string& targetText,
                       const std::string& path, const std::string& srcSeconds)>
        speechFileTranslated;
};

class VoiceEngine {
public:
    explicit VoiceEngine(http::HttpClient& client = http::HttpClient::Shared());
    ~VoiceEngine();
    VoiceEngine(const VoiceEngine&) = delete;
    VoiceEngine& operator=(const VoiceEngine&) = delete;

    // The service's base address ("http://127.0.0.1:8080").
    void SetServer(std::string baseUrl);
    // The account used by the next sign-in. Returns kVoiceOk, or
    // kNotSignedIn when the app id is empty.
    int SetAccount(std::string appId, std::string appKey, std::string userId);
    void SetEvents(VoiceEvents events);
    void SetRecordingSource(RecordingSource source);

    // Asks the service for the account's message key; keyApplied reports
    // it. The engine counts as signed in only once the key arrived.
    int SignIn(std::chrono::milliseconds timeout);
    bool IsSignedIn() const { return !_key.empty(); }

    // Delivers the results that are in. Main thread only. A handler may
    // destroy the engine; the poll then ends at once.
    void Poll();

    // Starts a recording into `path`; kBusy while one runs.
    int StartRecording(const std::string& path);
    // Ends the recording: the input's sound is encoded into the ".amr"
    // file. kNotRecording, kInputError or kFileError on failure.
    int StopRecording();
    bool IsRecording() const { return _recordingPath.has_value(); }
    // Length of an ".amr" file in seconds; nullopt when it is not one.
    static std::optional<double> FileSeconds(const std::string& path);

    // Plays an ".amr" file through an audio source of the engine (on an
    // object of its own, kept across scene loads), in frame time; played
    // reports its end. Stops what played before, without an event.
    // kFileError when the file is not a voice message.
    int Play(const std::string& path);
    // Stops playback; no event.
    void StopPlaying();
    bool IsPlaying() const { return _playingPath.has_value(); }
    // Holds playback while the application is paused, and lets it go on.
    void Pause();
    void Resume();

    // Each request returns kVoiceOk when it went out; otherwise its failure
    // code, which its event also reports at the next Poll.
    int Upload(const std::string& path, std::chrono::milliseconds timeout);
    // Fetches message `fileId` into `folder`/`fileId`. An id that would
    // leave `folder` is refused (kUnsafeFileId); a failed download leaves no
    // file behind.
    int Download(const std::string& fileId, const std::string& folder, std::chrono::milliseconds timeout);
    int SpeechToText(const std::string& fileId, int language, std::chrono::milliseconds timeout);
    int TranslateText(const std::string& text, const std::string& srcLang, const std::string& targetLang,
                      std::chrono::milliseconds timeout);
    int SpeechTranslate(const std::string& fileId, const std::string& srcLang, const std::string& targetLang,
                        std::chrono::milliseconds timeout);
    int SpeechFileTranslate(const std::string& path, const std::string& srcLang, const std::string& targetLang,
                            std::chrono::milliseconds timeout);

    // Requests still waiting for their answer.
    std::size_t PendingCount() const { return _pending.size(); }

private:
    struct Pending {
        http::HttpRequest request;
        std::function<void(const http::HttpRequest&)> finish;
    };

    // The text fields of an answer, in the order asked for; every one ""
    // on failure. Never shorter than kMaxAnswerFields.
    using Answer = std::vector<std::string>;
    using Report = std::function<void(int code, const Answer& answer)>;
    static constexpr std::size_t kMaxAnswerFields = 4;

    http::HttpRequest _PostForm(const std::string& path, std::string body, std::chrono::milliseconds timeout);
    http::HttpRequest _Post(const std::string& path, std::string body, std::string contentType,
                            std::chrono::milliseconds timeout);
    void _Track(http::HttpRequest request, std::function<void(const http::HttpRequest&)> finish);
    // Tracks a request whose answer, on `success`, is a JSON object with
    // the text fields `fields`; an answer without them is kBadAnswer.
    void _TrackAnswer(http::HttpRequest request, int success, std::vector<std::string> fields, Report report);
    // Reports `code` through `report` at the next Poll, and returns it.
    int _Refuse(int code, Report report);

    void _PollPlayback();
    engine::AudioSource* _Player();

    http::HttpClient& _client;
    std::string _baseUrl;
    std::string _appId, _appKey, _userId;
    std::string _key;
    VoiceEvents _events;
    RecordingSource _source;
    std::optional<std::string> _recordingPath;
    engine::Handle<engine::AudioSource> _player;
    std::optional<std::string> _playingPath;
    std::vector<Pending> _pending;
    std::deque<std::function<void()>> _ready;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The completion code for a finished request: `success` when it worked,
// otherwise the failure it met.
int CodeOfRequest(const http::HttpRequest& request, int success);

}  // namespace citadel::voice

/*
 * Turns calls for sign-in, recording, playback and speech requests into HTTP posts, file work and
 * queued reports that Poll later hands to the event handlers. A started request goes into _pending
 * with a finish function, while a refused one goes into _ready, so both outcomes reach the caller
 * the same way. Sign-in fills _key, which the service requests need and send as a header. Answers
 * pass through _TrackAnswer, which turns JSON into a list of strings and settles the final code
 * before a handler sees it. Playback has no request behind it: _playingPath marks it as running,
 * and each poll compares that mark with the audio source.
 */
#include "platform/voice/VoiceEngine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/SafePath.h"
#include "platform/voice/AmrFile.h"

namespace citadel::voice {
namespace {

// One limit for local files, answers held in memory and downloads: 4194304 bytes. At the 12.2 rate
// a frame takes 32 bytes per 20 ms, so this is about 43 minutes of speech.
constexpr std::size_t kMaxVoiceFileBytes = std::size_t{4} << 20;

// The size is checked before the file is opened, so an oversized file is not loaded. An empty file
// also gives nullopt, because streaming a buffer that yields no characters sets the fail bit.
std::optional<std::string> ReadFile(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxVoiceFileBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (!in || !(bytes << in.rdbuf())) return std::nullopt;
    return bytes.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    // The error is not looked at here: if the folder could not be made, opening the file fails and
    // the write below returns false.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Flushing before the result is taken lets a failure to hand the buffered bytes to the system,
    // such as a full disk, count as a failed write.
    return out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush();
}

// The order is a contract: SpeechTranslate and SpeechFileTranslate read these values by index, 0
// for srcText up to 3 for seconds.
const std::vector<std::string> kSpeechTranslationFields = {"srcText", "targetText", "targetFileId", "seconds"};

// The fields `names` of the service's JSON answer into `values` (numbers
// as their decimal text); false when one is missing.
bool ReadAnswer(const http::HttpRequest& request, const std::vector<std::string>& names,
                std::vector<std::string>& values) {
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so fails the next check.
    auto answer = nlohmann::json::parse(request.Body(), nullptr, false);
    if (!answer.is_object()) return false;
    // `values` must already hold at least names.size() entries. A false return can leave some of
    // them filled, which _TrackAnswer blanks afterwards.
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto field = answer.find(names[i]);
        if (field == answer.end()) return false;
        if (field->is_string()) {
            values[i] = field->get<std::string>();
        } else if (field->is_number()) {
            // A JSON 2.5 becomes the text "2.5", so a service may send seconds as a number or as a
            // string.
            values[i] = field->dump();
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string_view VoiceCodeName(int code) {
    switch (code) {
        case kVoiceOk: return "Ok";
        case kKeyApplied: return "KeyApplied";
        case kUploadDone: return "UploadDone";
        case kDownloadDone: return "DownloadDone";
        case kPlayDone: return "PlayDone";
        case kSpeechToTextDone: return "SpeechToTextDone";
        case kTranslateDone: return "TranslateDone";
        case kNotSignedIn: return "NotSignedIn";
        case kBusy: return "Busy";
        case kNotRecording: return "NotRecording";
        case kFileError: return "FileError";
        case kUnsafeFileId: return "UnsafeFileId";
        case kNetworkError: return "NetworkError";
        case kTimedOut: return "TimedOut";
        case kRefused: return "Refused";
        case kBadAnswer: return "BadAnswer";
        case kInputError: return "InputError";
        case kPlaybackError: return "PlaybackError";
        default: return "Unknown";
    }
}

// Only time-outs, error statuses and file errors keep a code of their own; the remaining kinds of
// failure fold into kNetworkError.
int CodeOfRequest(const http::HttpRequest& request, int success) {
    if (request.Succeeded()) return success;
    switch (request.Kind()) {
        case http::ErrorKind::Timeout: return kTimedOut;
        case http::ErrorKind::HttpStatus: return kRefused;
        case http::ErrorKind::File: return kFileError;
        default: return kNetworkError;
    }
}

VoiceEngine::VoiceEngine(http::HttpClient& client) : _client(client) {}

VoiceEngine::~VoiceEngine() {
    *_alive = false;
    // Aborting them all before waiting lets the requests wind down together; a single loop would
    // wait for each in turn before stopping the next. The wait is capped at 5 seconds per request,
    // and their finish functions are not called.
    for (auto& pending : _pending) pending.request.Abort();
    for (auto& pending : _pending) pending.request.Wait(std::chrono::seconds(5));
    if (auto* player = _player.Get()) engine::Object::DestroyNow(player->gameObject());
}

// Trailing slashes go because request paths bring their own: "host/" and "/voice" would otherwise
// join as "host//voice".
void VoiceEngine::SetServer(std::string baseUrl) {
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
    _baseUrl = std::move(baseUrl);
}

int VoiceEngine::SetAccount(std::string appId, std::string appKey, std::string userId) {
    // An empty app id leaves the earlier account in place. A key already held also stays in use
    // until the next SignIn clears it.
    if (appId.empty()) return kNotSignedIn;
    _appId = std::move(appId);
    _appKey = std::move(appKey);
    _userId = std::move(userId);
    return kVoiceOk;
}

void VoiceEngine::SetEvents(VoiceEvents events) { _events = std::move(events); }

void VoiceEngine::SetRecordingSource(RecordingSource source) { _source = std::move(source); }

http::HttpRequest VoiceEngine::_Post(const std::string& path, std::string body, std::string contentType,
                                     std::chrono::milliseconds timeout) {
    http::RequestOptions options;
    options.url = _baseUrl + path;
    options.postBody = std::move(body);
    options.postContentType = std::move(contentType);
    options.totalTimeout = timeout;
    options.connectTimeout = timeout;
    options.maxMemoryBody = kMaxVoiceFileBytes;
    // Sign-in goes out without this header, since SignIn clears the key before posting.
    if (!_key.empty()) options.headers.push_back("X-Voice-Key: " + _key);
    return _client.Start(options);
}

http::HttpRequest VoiceEngine::_PostForm(const std::string& path, std::string body,
                                         std::chrono::milliseconds timeout) {
    return _Post(path, std::move(body), "application/x-www-form-urlencoded", timeout);
}

void VoiceEngine::_Track(http::HttpRequest request, std::function<void(const http::HttpRequest&)> finish) {
    _pending.push_back({std::move(request), std::move(finish)});
}

// The finish function settles the code in stages: the request's own outcome first, then kBadAnswer
// if a field is missing, then blank strings for any failure. The answer has at least four entries,
// so a handler may read answer[3] even when only "key" was asked for.
void VoiceEngine::_TrackAnswer(http::HttpRequest request, int success, std::vector<std::string> fields,
                               Report report) {
    _Track(std::move(request), [success, fields = std::move(fields), report = std::move(report)](
                                   const http::HttpRequest& done) {
        int code = CodeOfRequest(done, success);
        Answer answer(std::max<std::size_t>(fields.size(), kMaxAnswerFields));
        if (code == success && !ReadAnswer(done, fields, answer)) code = kBadAnswer;
        if (code != success) answer.assign(answer.size(), "");
        report(code, answer);
    });
}

// Queued rather than called here, so the caller gets its return value before the handler runs.
int VoiceEngine::_Refuse(int code, Report report) {
    _ready.push_back([code, report = std::move(report)] { report(code, Answer(kMaxAnswerFields)); });
    return code;
}

int VoiceEngine::SignIn(std::chrono::milliseconds timeout) {
    auto report = [this](int code, const Answer& answer) {
        // An empty key is treated as a failure because IsSignedIn tests for a non-empty one.
        if (code == kKeyApplied && answer[0].empty()) code = kBadAnswer;
        // Stored before the event, so a keyApplied handler can already start requests that need
        // the key.
        if (code == kKeyApplied) _key = answer[0];
        if (_events.keyApplied) _events.keyApplied(code);
    };
    if (_appId.empty() || _baseUrl.empty()) return _Refuse(kNotSignedIn, report);
    // From here until the answer arrives the engine counts as signed out, and service requests are
    // refused. A sign-in refused above leaves the old key untouched.
    _key.clear();
    auto body = http::EncodeForm({{"appId", _appId}, {"appKey", _appKey}, {"userId", _userId}});
    _TrackAnswer(_PostForm("/signin", body, timeout), kKeyApplied, {"key"}, report);
    return kVoiceOk;
}

void VoiceEngine::Poll() {
    // Handlers may start new requests: they join the next poll.
    std::deque<std::function<void()>> ready;
    ready.swap(_ready);
    // Finished requests are moved out before any handler runs, because a handler that starts a
    // request appends to _pending and could invalidate the iterator. Their finish functions then
    // also outlive the engine if a handler destroys it.
    std::vector<Pending> done;
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (it->request.IsDone()) {
            done.push_back(std::move(*it));
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    // A handler may destroy the engine itself: nothing of it is touched
    // after that.
    auto alive = _alive;
    // `alive` shares ownership of the flag, so it can still be read after the engine is gone.
    // Refusals are delivered before finished requests.
    for (auto& call : ready) {
        call();
        if (!*alive) return;
    }
    for (auto& pending : done) {
        pending.finish(pending.request);
        if (!*alive) return;
    }
    // Comes last because its handler may destroy the engine too, and no member is used after it.
    _PollPlayback();
}

engine::AudioSource* VoiceEngine::_Player() {
    // A null handle means the player was not made yet or has been destroyed; both cases build a
    // new one.
    if (auto* player = _player.Get()) return player;
    auto* object = engine::GameObject::Create("VoiceEngine");
    engine::Object::KeepAcrossLoads(object);
    auto* player = object->AddComponent<engine::AudioSource>();
    player->SetAutoPlay(false);
    _player = player;
    return player;
}

int VoiceEngine::Play(const std::string& path) {
    auto report = [this, path](int code, const Answer&) {
        if (_events.played) _events.played(code, path);
    };
    // Runs before the file is checked, so a Play that fails still silences the earlier message.
    StopPlaying();
    auto bytes = ReadFile(path);
    auto pcm = bytes ? DecodeAmr(*bytes) : std::nullopt;
    // A file with only the header decodes to zero samples and is refused like a broken one.
    if (!pcm || pcm->empty()) return _Refuse(kFileError, report);
    std::vector<float> samples(pcm->size());
    // Scales 16-bit samples into the range from -1 up to just below 1: -32768 becomes -1.0 and
    // 16384 becomes 0.5.
    std::transform(pcm->begin(), pcm->end(), samples.begin(),
                   [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
    auto* player = _Player();
    player->SetClip(std::make_shared<engine::SoundClip>(path, 1, kVoiceRate, std::move(samples)));
    player->Play();
    _playingPath = path;
    return kVoiceOk;
}

void VoiceEngine::StopPlaying() {
    if (auto* player = _player.Get()) player->Stop();
    // Clearing the path is what suppresses the event, since _PollPlayback returns at once without
    // one.
    _playingPath.reset();
}

void VoiceEngine::Pause() {
    if (auto* player = _player.Get(); player && _playingPath) player->Pause();
}

void VoiceEngine::Resume() {
    if (auto* player = _player.Get(); player && player->isPaused()) player->Resume();
}

void VoiceEngine::_PollPlayback() {
    if (!_playingPath) return;
    auto* player = _player.Get();
    // A paused source must not count as finished, or pausing would report the end of the message.
    if (player && (player->isPlaying() || player->isPaused())) return;
    std::string path = *_playingPath;
    // Cleared before the event so that a handler can call Play for the next message; clearing
    // afterwards would erase the new path.
    _playingPath.reset();
    if (_events.played) _events.played(player ? kPlayDone : kPlaybackError, path);
}

// Only remembers the path. The sound is fetched from the recording source when StopRecording runs.
int VoiceEngine::StartRecording(const std::string& path) {
    if (_recordingPath) return kBusy;
    if (path.empty()) return kFileError;
    _recordingPath = path;
    return kVoiceOk;
}

int VoiceEngine::StopRecording() {
    if (!_recordingPath) return kNotRecording;
    std::string path = *_recordingPath;
    // Cleared before capture, so a failed capture or write still ends the recording and a new one
    // can start.
    _recordingPath.reset();
    auto pcm = CaptureRecording(_source);
    if (!pcm) return kInputError;
    return WriteFile(path, EncodeAmr(*pcm)) ? kVoiceOk : kFileError;
}

std::optional<double> VoiceEngine::FileSeconds(const std::string& path) {
    auto bytes = ReadFile(path);
    if (!bytes) return std::nullopt;
    return AmrSeconds(*bytes);
}

int VoiceEngine::Upload(const std::string& path, std::chrono::milliseconds timeout) {
    auto report = [this, path](int code, const Answer& answer) {
        if (code == kUploadDone && answer[0].empty()) code = kBadAnswer;
        if (_events.uploaded) _events.uploaded(code, path, answer[0]);
    };
    if (!IsSignedIn()) return _Refuse(kNotSignedIn, report);
    auto bytes = ReadFile(path);
    // AmrSeconds serves as a format check here: it walks the frames without decoding, and its
    // length is not used.
    if (!bytes || !AmrSeconds(*bytes)) return _Refuse(kFileError, report);
    _TrackAnswer(_Post("/voice", std::move(*bytes), "audio/amr", timeout), kUploadDone, {"fileId"}, report);
    return kVoiceOk;
}

int VoiceEngine::Download(const std::string& fileId, const std::string& folder, std::chrono::milliseconds timeout) {
    auto target = engine::SafeJoin(folder, fileId);
    auto report = [this, fileId](int code, const std::string& path) {
        if (_events.downloaded) _events.downloaded(code, path, fileId);
    };
    // Adapts the two-argument report to the form _Refuse expects, with an empty path.
    auto refuse = [report](int code, const Answer&) { report(code, ""); };
    // Sign-in is tested before the id, so an unsafe id reports kNotSignedIn while no key is held.
    if (!IsSignedIn()) return _Refuse(kNotSignedIn, refuse);
    if (!target) return _Refuse(kUnsafeFileId, refuse);
    // The bytes land beside the target and take its name only once whole,
    // so a broken download never passes for a cached message.
    http::RequestOptions options;
    // Encoding a pair with an empty name gives "=" followed by the escaped id; substr(1) drops the
    // "=" to leave a path segment.
    options.url = _baseUrl + "/voice/" + http::EncodeForm({{"", fileId}}).substr(1);
    options.sink = http::BodySink::File;
    options.filePath = *target + ".part";
    options.maxBytes = static_cast<std::int64_t>(kMaxVoiceFileBytes);
    options.totalTimeout = timeout;
    options.connectTimeout = timeout;
    options.headers.push_back("X-Voice-Key: " + _key);
    _Track(_client.Start(options), [report, path = *target](const http::HttpRequest& request) {
        int code = CodeOfRequest(request, kDownloadDone);
        std::error_code ec;
        if (code == kDownloadDone) {
            std::filesystem::rename(path + ".part", path, ec);
            // A failed rename turns a successful transfer into kFileError, and the next step then
            // removes the partial file.
            if (ec) code = kFileError;
        }
        if (code != kDownloadDone) std::filesystem::remove(path + ".part", ec);
        report(code, code == kDownloadDone ? path : "");
    });
    return kVoiceOk;
}

int VoiceEngine::SpeechToText(const std::string& fileId, int language, std::chrono::milliseconds timeout) {
    // The file id is captured by value so the event can name its message. An empty text counts as
    // a success here, unlike an empty key or an empty upload id.
    auto report = [this, fileId](int code, const Answer& answer) {
        if (_events.speechToText) _events.speechToText(code, fileId, answer[0]);
    };
    if (!IsSignedIn()) return _Refuse(kNotSignedIn, report);
    auto body = http::EncodeForm({{"fileId", fileId}, {"language", std::to_string(language)}});
    _TrackAnswer(_PostForm("/speech-to-text", body, timeout), kSpeechToTextDone, {"text"}, report);
    return kVoiceOk;
}

int VoiceEngine::TranslateText(const std::string& text, const std::string& srcLang, const std::string& targetLang,
                               std::chrono::milliseconds timeout) {
    // The service returns only the translation; the source text and both languages in the event
    // come from these captured copies.
    auto report = [this, text, srcLang, targetLang](int code, const Answer& answer) {
        if (_events.textTranslated) _events.textTranslated(code, srcLang, text, targetLang, answer[0]);
    };
    if (!IsSignedIn()) return _Refuse(kNotSignedIn, report);
    auto body = http::EncodeForm({{"text", text}, {"from", srcLang}, {"to", targetLang}});
    _TrackAnswer(_PostForm("/translate", body, timeout), kTranslateDone, {"text"}, report);
    return kVoiceOk;
}

int VoiceEngine::SpeechTranslate(const std::string& fileId, const std::string& srcLang,
                                 const std::string& targetLang, std::chrono::milliseconds timeout) {
    auto report = [this](int code, const Answer& answer) {
        if (_events.speechTranslated) _events.speechTranslated(code, answer[0], answer[1], answer[2], answer[3]);
    };
    if (!IsSignedIn()) return _Refuse(kNotSignedIn, report);
    auto body = http::EncodeForm({{"fileId", fileId}, {"from", srcLang}, {"to", targetLang}});
    _TrackAnswer(_PostForm("/speech-translate", body, timeout), kTranslateDone, kSpeechTranslationFields, report);
    return kVoiceOk;
}

int VoiceEngine::SpeechFileTranslate(const std::string& path, const std::string& srcLang,
                                     const std::string& targetLang, std::chrono::milliseconds timeout) {
    auto report = [this, path](int code, const Answer& answer) {
        // answer[2], the new message's id, is required in the answer but not passed on; the event
        // carries the local path in its place.
        if (_events.speechFileTranslated) _events.speechFileTranslated(code, answer[0], answer[1], path, answer[3]);
    };
    if (!IsSignedIn()) return _Refuse(kNotSignedIn, report);
    auto bytes = ReadFile(path);
    if (!bytes || !AmrSeconds(*bytes)) return _Refuse(kFileError, report);
    // The languages travel in the query because the body is taken up by the AMR bytes.
    auto query = http::EncodeForm({{"from", srcLang}, {"to", targetLang}});
    _TrackAnswer(_Post("/speech-translate?" + query, std::move(*bytes), "audio/amr", timeout), kTranslateDone,
                 kSpeechTranslationFields, report);
    return kVoiceOk;
}

}  // namespace citadel::voice

/*
 * Serves voice messages, speech recognition, translation and event logging over HTTP. Listen opens
 * the store, sets limits, registers the routes and binds the port; only then may Run or
 * RunInBackground serve. A sign-in hands out a key, which the voice and language routes expect in
 * the X-Voice-Key header. Handlers check their input, call the store or the speech tools, and
 * answer with JSON, audio or a one-line refusal. They run on several threads, so the key list has
 * its own lock.
 */
#include "VoiceServices.h"

#include <httplib.h>

#include <algorithm>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/voice/AmrFile.h"
#include "platform/voice/VoiceInput.h"

namespace citadel::services {

namespace {

// Limit on keys held at once; a sign-in beyond it drops the oldest.
constexpr std::size_t kMaxKeys = 4096;
constexpr std::size_t kMaxNameBytes = 256;

// Returns nothing, so a handler can refuse and leave in one statement.
void Refuse(httplib::Response& res, int status, const std::string& reason) {
    res.status = status;
    res.set_content(reason + "\n", "text/plain");
}

// Text from a form or a child program may not be valid UTF-8. The replace handler substitutes such
// bytes, where the default would throw and turn the answer into a 500.
void AnswerJson(httplib::Response& res, const char* name, const std::string& value) {
    nlohmann::json answer;
    answer[name] = value;
    res.set_content(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

// The form field `name`, or nullopt after refusing the request when it is
// missing or longer than `max` bytes.
std::optional<std::string> Field(const httplib::Request& req, httplib::Response& res, const char* name,
                                 std::size_t max) {
    // Only a missing field is refused here. An empty one passes, so handlers that need content
    // test for it themselves. A value of exactly the maximum length passes too.
    if (!req.has_param(name)) {
        Refuse(res, 400, std::string("missing field ") + name);
        return std::nullopt;
    }
    std::string value = req.get_param_value(name);
    if (value.size() > max) {
        Refuse(res, 413, std::string("field ") + name + " too long");
        return std::nullopt;
    }
    return value;
}

// Joins four random numbers in decimal, so the key is digits only and varies in length. The lock
// covers the device shared by the handler threads.
std::string NewKey() {
    static std::mutex lock;
    static std::random_device device;
    std::lock_guard guard(lock);
    std::string key;
    for (int i = 0; i < 4; ++i) key += std::to_string(device());
    return key;
}

}  // namespace

VoiceServices::VoiceServices(ServiceOptions options)
    : _options(std::move(options)), _server(std::make_unique<httplib::Server>()) {}

// Destroying a std::thread that is still joinable would end the program, so Stop joins it first.
VoiceServices::~VoiceServices() { Stop(); }

bool VoiceServices::Listen(std::string* error) {
    _store = std::make_unique<ServiceStore>(_options.dataFolder);
    if (!_store->Ok()) {
        if (error) *error = "cannot open the store in " + _options.dataFolder;
        return false;
    }
    // One limit covers the whole server, so it must fit the largest kind of request; the factors
    // leave room for form encoding. It can exceed the limit for a single field or upload, which is
    // why handlers check sizes again.
    _server->set_payload_max_length(std::max({_options.maxUploadBytes, _options.maxEventBytes * 2,
                                              _options.maxTextBytes * 4}));
    auto timeout = static_cast<time_t>(_options.requestTimeout.count());
    _server->set_read_timeout(timeout, 0);
    _server->set_write_timeout(timeout, 0);
    // An idle kept-alive connection holds up Stop for this long.
    _server->set_keep_alive_timeout(std::min<time_t>(timeout, 2));
    // Also runs for refusals made by handlers, so it fills in a text only when the body is empty
    // and leaves their reasons alone.
    _server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) res.set_content(std::to_string(res.status) + " no such resource\n", "text/plain");
    });
    _server->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        Refuse(res, 500, "internal error");
    });
    _Routes();
    // Both ways of binding end in a real port or -1, so one test below catches either failure.
    // With port 0, _port holds the port the system picked.
    _port = _options.port == 0 ? _server->bind_to_any_port(_options.bind)
                               : (_server->bind_to_port(_options.bind, _options.port) ? _options.port : -1);
    if (_port <= 0) {
        if (error) *error = "cannot listen on " + _options.bind + " port " + std::to_string(_options.port);
        return false;
    }
    return true;
}

// Blocks until Stop, and needs a successful Listen first.
void VoiceServices::Run() { _server->listen_after_bind(); }

void VoiceServices::RunInBackground() {
    _thread = std::thread([this] { Run(); });
    // The port is bound already, so early clients wait in its backlog; this
    // only keeps Stop from racing the start of the loop.
    for (int i = 0; i < 1000 && !_server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The loop must be told to stop before the join, or the join would wait for ever. When Run was
// called directly there is no thread to join, and a second call finds none either.
void VoiceServices::Stop() {
    if (_server) _server->stop();
    if (_thread.joinable()) _thread.join();
}

// A request without the header arrives here as an empty key, which is refused outright.
bool VoiceServices::_KeyValid(const std::string& key) {
    std::lock_guard guard(_keysLock);
    return !key.empty() && std::find(_keys.begin(), _keys.end(), key) != _keys.end();
}

// Chains recognition, translation and synthesis, and stores the spoken result as a new message
// whose id the client can fetch from /voice. Each step refuses and returns on failure, so the new
// message is stored only after the others have succeeded.
void VoiceServices::_SpeechTranslate(const httplib::Request& req, httplib::Response& res) {
    auto from = Field(req, res, "from", kMaxNameBytes);
    // The next field is read only if the one before was accepted; otherwise a second refusal would
    // overwrite the first. Other handlers chain their fields the same way.
    auto to = from ? Field(req, res, "to", kMaxNameBytes) : std::nullopt;
    if (!to) return;
    // The recogniser knows English only.
    std::string pair = TranslationPair(*from, *to);
    // "en" to "es" passes. "es" to "en" is a valid pair, "spa-eng", but stops at the second test.
    if (pair.empty() || LanguageCode(*from) != "eng") return Refuse(res, 400, "unsupported language pair");
    std::optional<std::string> bytes;
    // With this type the body is the recording itself, so the two languages come from the query
    // string. Otherwise the recording is a stored message named by fileId.
    if (req.get_header_value("Content-Type") == "audio/amr") {
        if (req.body.size() > _options.maxUploadBytes) return Refuse(res, 413, "voice message too large");
        bytes = req.body;
    } else {
        auto fileId = Field(req, res, "fileId", kMaxNameBytes);
        if (!fileId) return;
        if (!IsFileId(*fileId)) return Refuse(res, 400, "malformed file id");
        bytes = _store->Voice(*fileId);
        if (!bytes) return Refuse(res, 404, "no such file id");
    }
    auto pcm = voice::DecodeAmr(*bytes);
    if (!pcm || pcm->empty()) return Refuse(res, 400, "not an AMR-NB file");
    auto srcText = Transcribe(*pcm, _store->ScratchPath(".wav"), _options.tools);
    if (!srcText) return Refuse(res, 503, "speech recogniser failed");
    // Nothing recognised is not a failure: the translator is skipped and the target text is empty.
    auto targetText = srcText->empty() ? std::optional<std::string>("") : Translate(*srcText, pair, _options.tools);
    if (!targetText) return Refuse(res, 503, "translator failed");
    voice::RecordingSource speech;
    speech.phrase = *targetText;
    speech.speechVoice = SpeechVoice(LanguageCode(*to));
    auto spoken = voice::CaptureRecording(speech);
    if (!spoken) return Refuse(res, 503, "speech synthesiser failed");
    auto targetFileId = _store->AddVoice(voice::EncodeAmr(*spoken));
    if (!targetFileId) return Refuse(res, 507, "cannot store the message");
    // The seconds are those of the recording sent in, not of the synthesised reply. The cast keeps
    // the fraction: at 8000 samples a second, 12000 samples give 1.5.
    nlohmann::json answer{{"srcText", *srcText},
                          {"targetText", *targetText},
                          {"targetFileId", *targetFileId},
                          {"seconds", static_cast<double>(pcm->size()) / voice::kVoiceRate}};
    res.set_content(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

void VoiceServices::_Routes() {
    auto& server = *_server;
    // Writes the 401 itself, so a handler only has to return. Handlers capture it by value because
    // they outlive this method.
    auto signedIn = [this](const httplib::Request& req, httplib::Response& res) {
        if (_KeyValid(req.get_header_value("X-Voice-Key"))) return true;
        Refuse(res, 401, "not signed in");
        return false;
    };

    server.Post("/signin", [this](const httplib::Request& req, httplib::Response& res) {
        auto appId = Field(req, res, "appId", kMaxNameBytes);
        auto appKey = appId ? Field(req, res, "appKey", kMaxNameBytes) : std::nullopt;
        auto userId = appKey ? Field(req, res, "userId", kMaxNameBytes) : std::nullopt;
        if (!userId) return;
        if (appId->empty()) return Refuse(res, 403, "unknown app");
        std::string key = NewKey();
        {
            std::lock_guard guard(_keysLock);
            // With 4096 keys held, the front one goes before the new one is added at the back, so
            // the list stays in sign-in order and its longest-held key then gets 401.
            if (_keys.size() >= kMaxKeys) _keys.erase(_keys.begin());
            _keys.push_back(key);
        }
        AnswerJson(res, "key", key);
    });

    server.Post("/voice", [this, signedIn](const httplib::Request& req, httplib::Response& res) {
        if (!signedIn(req, res)) return;
        if (req.body.size() > _options.maxUploadBytes) return Refuse(res, 413, "voice message too large");
        // Checks that the upload has a positive duration; the bytes are then stored as received,
        // without re-encoding.
        auto seconds = voice::AmrSeconds(req.body);
        if (!seconds || *seconds <= 0) return Refuse(res, 400, "not an AMR-NB file");
        auto fileId = _store->AddVoice(req.body);
        if (!fileId) return Refuse(res, 507, "cannot store the message");
        AnswerJson(res, "fileId", *fileId);
    });

    // The pattern also matches an empty id, so "/voice/" is answered with 400 as malformed, not
    // 404.
    server.Get(R"(/voice/([^/]*))", [this, signedIn](const httplib::Request& req, httplib::Response& res) {
        if (!signedIn(req, res)) return;
        std::string fileId = req.matches[1];
        if (!IsFileId(fileId)) return Refuse(res, 400, "malformed file id");
        auto bytes = _store->Voice(fileId);
        if (!bytes) return Refuse(res, 404, "no such file id");
        res.set_content(*bytes, "audio/amr");
    });

    server.Post("/speech-to-text", [this, signedIn](const httplib::Request& req, httplib::Response& res) {
        if (!signedIn(req, res)) return;
        auto fileId = Field(req, res, "fileId", kMaxNameBytes);
        auto language = fileId ? Field(req, res, "language", kMaxNameBytes) : std::nullopt;
        if (!language) return;
        if (*language != "0") return Refuse(res, 400, "unsupported language");
        if (!IsFileId(*fileId)) return Refuse(res, 400, "malformed file id");
        auto bytes = _store->Voice(*fileId);
        if (!bytes) return Refuse(res, 404, "no such file id");
        auto pcm = voice::DecodeAmr(*bytes);
        // Answers 422, not 400, because the id was fine and it is the stored data that can't be
        // decoded.
        if (!pcm) return Refuse(res, 422, "stored message unreadable");
        auto text = Transcribe(*pcm, _store->ScratchPath(".wav"), _options.tools);
        if (!text) return Refuse(res, 503, "speech recogniser failed");
        AnswerJson(res, "text", *text);
    });

    server.Post("/translate", [this, signedIn](const httplib::Request& req, httplib::Response& res) {
        if (!signedIn(req, res)) return;
        auto text = Field(req, res, "text", _options.maxTextBytes);
        auto from = text ? Field(req, res, "from", kMaxNameBytes) : std::nullopt;
        auto to = from ? Field(req, res, "to", kMaxNameBytes) : std::nullopt;
        if (!to) return;
        // Both directions between English and Spanish are accepted here, since no recogniser is
        // involved.
        std::string pair = TranslationPair(*from, *to);
        if (pair.empty()) return Refuse(res, 400, "unsupported language pair");
        auto translated = Translate(*text, pair, _options.tools);
        if (!translated) return Refuse(res, 503, "translator failed");
        AnswerJson(res, "text", *translated);
    });

    server.Post("/speech-translate", [this, signedIn](const httplib::Request& req, httplib::Response& res) {
        if (signedIn(req, res)) _SpeechTranslate(req, res);
    });

    server.Post("/logUpload", [this](const httplib::Request& req, httplib::Response& res) {
        auto dataType = Field(req, res, "dataType", kMaxNameBytes);
        auto data = dataType ? Field(req, res, "data", _options.maxEventBytes) : std::nullopt;
        if (!data) return;
        // Only the type must have content; an empty data field is stored as it is.
        if (dataType->empty()) return Refuse(res, 400, "empty dataType");
        if (!_store->AddEvent(*dataType, *data)) return Refuse(res, 507, "cannot store the event");
        res.set_content("ok\n", "text/plain");
    });
}

}  // namespace citadel::services

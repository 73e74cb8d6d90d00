// The reference HTTP services of the platform: voice messages (sign-in,
// upload, download by file id, speech to text, translation) and the
// analytics upload endpoint. Every answer to bad input is a 4xx status with
// a one-line reason in its body; a failing helper tool is a 5xx.
//
//   POST /signin           form appId, appKey, userId   -> {"key": ...}
//   POST /voice            AMR-NB file, X-Voice-Key     -> {"fileId": ...}
//   GET  /voice/<fileId>   X-Voice-Key                  -> the file
//   POST /speech-to-text   form fileId, language        -> {"text": ...}
//   POST /translate        form text, from, to          -> {"text": ...}
//   POST /speech-translate form fileId, from, to, or an AMR-NB file with
//                          from and to in the query
//        -> {"srcText", "targetText", "targetFileId" (the spoken
//            translation, a new message), "seconds" (of the source)}
//   POST /logUpload        form dataType, data          -> "ok"
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ServiceStore.h"
#include "SpeechTools.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace citadel::services {

struct ServiceOptions {
    std::string dataFolder = "citadel-services-data";
    std::string bind = "127.0.0.1";
    int port = 0;  // 0: any free port
    std::size_t maxUploadBytes = std::size_t{1} << 20;
    std::size_t maxTextBytes = 4096;
    std::size_t maxEventBytes = std::size_t{64} << 10;
    // Time a client has to send its request, and the service to answer.
    std::chrono::seconds requestTimeout{10};
    SpeechToolOptions tools;
};

class VoiceServices {
public:
    explicit VoiceServices(ServiceOptions options);
    ~VoiceServices();
    VoiceServices(const VoiceServices&) = delete;
    VoiceServices& operator=(const VoiceServices&) = delete;

    // Opens the store and binds the port; false with the reason in `error`.
    bool Listen(std::string* error);
    int port() const { return _port; }
    // Serves until Stop (blocking).
    void Run();
    // Serves on a thread of its own until Stop or destruction (for tests).
    void RunInBackground();
    void Stop();

    ServiceStore* store() { return _store.get(); }

private:
    void _Routes();
    bool _KeyValid(const std::string& key);
    void _SpeechTranslate(const httplib::Request& req, httplib::Response& res);

    ServiceOptions _options;
    std::unique_ptr<ServiceStore> _store;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    std::mutex _keysLock;
    std::vector<std::string> _keys;
    int _port = 0;
};

}  // namespace citadel::services

/*
 * Runs one HTTP GET into memory and hands its outcome over once through Poll. A valid _www marks
 * the fetch as in flight, which makes Start refuse another address.
 */
#include "localization/WordListFetch.h"

#include "diagnostics/Logger.h"
#include "platform/http/HttpClient.h"

namespace GameFramework {

bool WordListFetch::Start(const std::string& url) {
    if (_www.Valid()) return false;
    citadel::http::RequestOptions options;
    options.url = url;
    options.sink = citadel::http::BodySink::Memory;
    // 32 << 20 is 33,554,432 bytes, or 32 MiB.
    options.maxMemoryBody = std::size_t{32} << 20;
    options.stallTimeout = std::chrono::seconds(30);
    _url = url;
    _www = citadel::http::HttpClient::Shared().Start(options);
    return true;
}

std::optional<std::string> WordListFetch::Poll(bool& failed) {
    failed = false;
    if (!_www.Valid() || !_www.IsDone()) return std::nullopt;
    citadel::http::HttpRequest done;
    // Swapping leaves an empty request in _www, so this outcome is not reported twice and Start is
    // accepted again.
    std::swap(done, _www);
    if (!done.Succeeded()) {
        failed = true;
        Logger::LogWarning("word list fetch of {0} failed: {1}", _url, done.Error());
        return std::string();
    }
    return done.Body();
}

}  // namespace GameFramework

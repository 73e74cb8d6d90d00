// The fetch both word-list filters share: one HTTP GET at a time, polled
// once a frame from the filter's tick. A request already in flight keeps
// going and a new address is ignored until it ends.
#pragma once

#include <optional>
#include <string>

#include "platform/http/HttpRequest.h"

namespace GameFramework {

class WordListFetch {
public:
    // Starts a GET of `url` unless one is in flight. False when it is.
    bool Start(const std::string& url);

    bool InFlight() const { return _www.Valid(); }

    // nullopt while the request runs (or none was started). Once it has
    // ended: the body after a whole 2xx answer, or "" with `failed` set
    // (logged with the address). The request is disposed either way.
    std::optional<std::string> Poll(bool& failed);

private:
    citadel::http::HttpRequest _www;
    std::string _url;
};

}  // namespace GameFramework

// The reference services running in-process on 127.0.0.1 (an ephemeral
// port) over a temporary data folder, and plain requests to them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VoiceServices.h"
#include "platform/http/HttpClient.h"
#include "platform/voice/ChildProgram.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

namespace citadel::services {

using Form = std::vector<std::pair<std::string, std::string>>;

// The lower-case words of `text`.
inline std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, so nothing is left over after the loop. Digits and
    // apostrophes split words too: "don't" gives don and t. The casts are needed because a
    // negative char is not valid input for isalpha.
    for (char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// Whether at least half the words of `said` are among those `heard`.
inline bool MostWordsHeard(const std::string& said, const std::string& heard) {
    auto expected = Words(said);
    auto got = Words(heard);
    std::size_t right = 0;
    for (const auto& word : expected) right += std::find(got.begin(), got.end(), word) != got.end();
    // Doubling avoids the rounding of a division: 5 words need 3 hits, 6 words also need 3. Order
    // and repeats in what was heard do not count, and an empty `said` passes.
    return right * 2 >= expected.size();
}

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServiceOptions options;
        options.dataFolder = _data.str() + "/services";
        // 65536 bytes, small enough for a test to exceed with a short recording.
        options.maxUploadBytes = 64 * 1024;
        _services = std::make_unique<VoiceServices>(options);
        std::string error;
        // Listening comes first, so the port is known before a test builds a Url. A failure here
        // skips the test body.
        ASSERT_TRUE(_services->Listen(&error)) << error;
        _services->RunInBackground();
    }
    // The client goes first: the service's stop waits for the connections
    // its clients keep alive.
    void TearDown() override {
        _client.reset();
        _services->Stop();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_services->port()) + path;
    }

    // An empty key sends no key header at all, which is how tests make a request without signing
    // in. The wait is longer than the request's own limit, 40 seconds against 30, so a stuck
    // request ends with its own error.
    http::HttpRequest Send(const std::string& path, std::optional<std::string> body, std::string key = "",
                           std::string contentType = "application/x-www-form-urlencoded") {
        http::RequestOptions options;
        options.url = Url(path);
        options.postBody = std::move(body);
        options.postContentType = std::move(contentType);
        options.totalTimeout = std::chrono::seconds(30);
        if (!key.empty()) options.headers.push_back("X-Voice-Key: " + key);
        auto request = _client->Start(options);
        request.Wait(std::chrono::seconds(40));
        return request;
    }
    http::HttpRequest PostForm(const std::string& path, const Form& form, const std::string& key = "") {
        return Send(path, http::EncodeForm(form), key);
    }
    std::string SignIn() {
        auto request = PostForm("/signin", {{"appId", "demo"}, {"appKey", "k"}, {"userId", "u1"}});
        auto answer = request.Body();
        auto at = answer.find("\"key\":\"");
        if (!request.Succeeded() || at == std::string::npos) return "";
        // The offset 7 is the length of "key":" with its quotes. In {"key":"42"} the match is at
        // 1, the value starts at 8 and the next quote is at 10, which leaves two characters.
        return answer.substr(at + 7, answer.find('"', at + 7) - at - 7);
    }

    static bool HaveSpeechTools() {
        return testing::HaveTool("espeak-ng") && voice::ProgramExists("pocketsphinx_continuous");
    }

    // Members are destroyed in reverse order, so the services go before the folder they store
    // into.
    testing::TempDir _data;
    std::unique_ptr<http::HttpClient> _client = std::make_unique<http::HttpClient>();
    std::unique_ptr<VoiceServices> _services;
};

}  // namespace citadel::services

/*
 * Sends requests to the in-process services of ServiceTest and checks the answers: voice upload
 * and download, speech to text, translation, analytics storage and a table of refusals. Voice
 * requests need the key from SignIn, while /logUpload takes none. The speech and translation tests
 * depend on outside programs and are skipped when those are not installed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ServiceFixture.h"
#include "platform/voice/AmrFile.h"
#include "platform/voice/VoiceInput.h"

namespace citadel::services {
namespace {

// Parsing with exceptions off turns a bad body into a value that is no object, so a failed request
// gives an empty string and the caller's check fails with its own message. The field must be a
// string; another type makes get throw.
std::string JsonField(const http::HttpRequest& request, const char* name) {
    auto answer = nlohmann::json::parse(request.Body(), nullptr, false);
    return answer.is_object() && answer.contains(name) ? answer[name].get<std::string>() : "";
}

std::string SpokenAmr(const std::string& phrase) {
    voice::RecordingSource source;
    source.phrase = phrase;
    // The phrase is spoken by a speech synthesizer rather than recorded. If that gives no sound
    // the result is empty.
    auto pcm = voice::CaptureRecording(source);
    return pcm ? voice::EncodeAmr(*pcm) : "";
}

TEST_F(ServiceTest, AnUploadedMessageComesBackByItsFileId) {
    std::string key = SignIn();
    ASSERT_FALSE(key.empty());
    // 8000 equal samples, one second at AMR's 8 kHz; what they sound like does not matter here.
    std::string amr = voice::EncodeAmr(std::vector<std::int16_t>(8000, 300));
    auto upload = Send("/voice", amr, key, "audio/amr");
    ASSERT_TRUE(upload.Succeeded()) << upload.Error() << upload.Body();
    std::string fileId = JsonField(upload, "fileId");
    ASSERT_EQ(fileId.size(), 32u);

    auto download = Send("/voice/" + fileId, std::nullopt, key);
    ASSERT_TRUE(download.Succeeded()) << download.Error();
    // The service must return the uploaded bytes as they were, without encoding them again.
    EXPECT_EQ(download.Body(), amr);
}

TEST_F(ServiceTest, ASpokenEnglishPhraseIsMostlyHeardRight) {
    if (!HaveSpeechTools()) GTEST_SKIP() << "espeak-ng or pocketsphinx missing";
    std::string key = SignIn();
    const std::string phrase = "we need more gold and soldiers";
    auto upload = Send("/voice", SpokenAmr(phrase), key, "audio/amr");
    ASSERT_TRUE(upload.Succeeded()) << upload.Body();
    auto heard = PostForm("/speech-to-text", {{"fileId", JsonField(upload, "fileId")}, {"language", "0"}}, key);
    ASSERT_TRUE(heard.Succeeded()) << heard.Body();
    // The recognizer is not exact, so half is enough: 3 of the phrase's 6 words.
    EXPECT_TRUE(MostWordsHeard(phrase, JsonField(heard, "text"))) << "heard: " << JsonField(heard, "text");
}

TEST_F(ServiceTest, EnglishTextComesBackInSpanish) {
    if (!voice::ProgramExists("apertium")) GTEST_SKIP() << "apertium missing";
    std::string key = SignIn();
    auto answer = PostForm("/translate", {{"text", "the house is big"}, {"from", "en"}, {"to", "es"}}, key);
    ASSERT_TRUE(answer.Succeeded()) << answer.Body();
    auto words = Words(JsonField(answer, "text"));
    // Only the two main words are looked for, so a change of article or verb form in the
    // translation data does not fail the test.
    EXPECT_NE(std::find(words.begin(), words.end(), "casa"), words.end()) << JsonField(answer, "text");
    EXPECT_NE(std::find(words.begin(), words.end(), "grande"), words.end()) << JsonField(answer, "text");
}

TEST_F(ServiceTest, AnalyticsFormsAreStoredWithTheirFieldsIntact) {
    const std::string data = R"({"a":"x&y=z","b":"caf\u00e9 + 100%"})";
    auto posted = PostForm("/logUpload", {{"dataType", "login"}, {"data", data}});
    ASSERT_TRUE(posted.Succeeded()) << posted.Body();
    // Empty data is accepted and stored, unlike a missing data field, which is refused below.
    ASSERT_TRUE(PostForm("/logUpload", {{"dataType", "pay"}, {"data", ""}}).Succeeded());

    auto events = _services->store()->Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].dataType, "login");
    EXPECT_EQ(events[0].data, data);
    EXPECT_EQ(events[1].dataType, "pay");

    // A second process reads the same folder while the service still runs, so the events must
    // already be visible outside it.
    auto listed = voice::RunProgram({CITADEL_SERVICES_EXE, "events", "--data", _data.str() + "/services"});
    ASSERT_EQ(listed.exitCode, 0);
    // The listing has one JSON object per line, oldest first.
    auto first = nlohmann::json::parse(listed.output.substr(0, listed.output.find('\n')));
    EXPECT_EQ(first["dataType"], "login");
    EXPECT_EQ(first["data"], data);
}

TEST_F(ServiceTest, BadRequestsAreRefusedWithAReason) {
    std::string key = SignIn();
    std::string amr = voice::EncodeAmr(std::vector<std::int16_t>(800, 300));
    struct Case {
        const char* what;
        std::string path;
        std::optional<std::string> body;
        std::string key;
        int status;
        bool reasoned = true;  // the answer says why
    };
    // The 800 samples of `amr` are far below the size limit, so its cases fail on the key alone.
    // The large upload is 2100 frames of 160 samples and must encode to more than 65536 bytes,
    // over 31 bytes a frame; a lower bit rate could bring it under the limit. In the parent folder
    // case the slash is written as %2F, so that it reaches the service as part of the id and not
    // as a path step.
    const Case cases[] = {
        {"upload without sign-in", "/voice", amr, "", 401},
        {"upload with a made-up key", "/voice", amr, "123", 401},
        {"upload that is not AMR", "/voice", std::string("RIFF....WAVE"), key, 400},
        // The transfer library drops the body of an early refusal of a
        // large upload, so only the status is compared.
        {"upload over the size limit", "/voice", voice::EncodeAmr(std::vector<std::int16_t>(160 * 2100, 300)), key,
         413, false},
        {"download of an unknown id", "/voice/0123456789abcdef0123456789abcdef", std::nullopt, key, 404},
        {"download of a malformed id", "/voice/ZZ", std::nullopt, key, 400},
        {"download through a parent folder", "/voice/..%2Fservices.db", std::nullopt, key, 404},
        {"sign-in without an app id", "/signin", http::EncodeForm({{"appKey", "k"}}), "", 400},
        {"speech to text of an unknown id", "/speech-to-text",
         http::EncodeForm({{"fileId", "0123456789abcdef0123456789abcdef"}, {"language", "0"}}), key, 404},
        {"speech to text in another language", "/speech-to-text",
         http::EncodeForm({{"fileId", "x"}, {"language", "7"}}), key, 400},
        {"translation to an unknown language", "/translate",
         http::EncodeForm({{"text", "hi"}, {"from", "en"}, {"to", "xx"}}), key, 400},
        {"translation of too long a text", "/translate",
         http::EncodeForm({{"text", std::string(5000, 'a')}, {"from", "en"}, {"to", "es"}}), key, 413},
        {"analytics without data", "/logUpload", http::EncodeForm({{"dataType", "login"}}), "", 400},
        {"analytics with an empty type", "/logUpload", http::EncodeForm({{"dataType", ""}, {"data", "1"}}), "", 400},
    };
    for (const auto& c : cases) {
        auto answer = Send(c.path, c.body, c.key);
        // The label and the answer are printed on failure, since the loop alone would not tell
        // which case went wrong.
        EXPECT_EQ(answer.Status(), c.status) << c.what << ": " << answer.Body();
        if (c.reasoned) {
            EXPECT_FALSE(answer.Body().empty()) << c.what;
        }
    }
    // The service is still there.
    EXPECT_TRUE(PostForm("/logUpload", {{"dataType", "t"}, {"data", "d"}}).Succeeded());
}

}  // namespace
}  // namespace citadel::services

/*
 * Drives one VoiceEngine through sign-in, recording, upload, download, transcription and
 * translation. A request returns a code at once, while its outcome arrives later in a callback
 * that runs during Poll and fills the fixture's Heard record. The tests therefore issue a request,
 * poll until the matching field is set, then check it. Sign-in must come before any request that
 * is meant to succeed, and an upload must finish before its file id can be used.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "ServiceFixture.h"
#include "platform/voice/ToneInput.h"
#include "platform/voice/VoiceEngine.h"
#include "support/WaitFor.h"

namespace citadel::voice {
namespace {

using namespace std::chrono_literals;

// The latest outcome of each kind of event. An empty optional means that nothing has arrived, and
// a later event of the same kind replaces the earlier one. The key has no optional, so 0 stands
// for no answer yet.
struct Heard {
    int key = 0;
    std::optional<std::tuple<int, std::string, std::string>> uploaded, downloaded;
    std::optional<std::pair<int, std::string>> text;
    std::optional<std::pair<int, std::string>> translated;
    // Both hold five strings in callback order: the code as text, the source text, the translated
    // text, a file id or path, and the seconds.
    std::optional<std::vector<std::string>> speechTranslated, speechFileTranslated;
};

class VoiceEngineTest : public services::ServiceTest {
protected:
    void SetUp() override {
        services::ServiceTest::SetUp();
        _engine.SetServer(Url(""));
        VoiceEvents events;
        // The callbacks write into this fixture object. GoogleTest builds a new fixture for each
        // test, so no result carries over from one test to the next.
        events.keyApplied = [this](int code) { _heard.key = code; };
        events.uploaded = [this](int code, const std::string& path, const std::string& id) {
            _heard.uploaded.emplace(code, path, id);
        };
        events.downloaded = [this](int code, const std::string& path, const std::string& id) {
            _heard.downloaded.emplace(code, path, id);
        };
        events.speechToText = [this](int code, const std::string&, const std::string& text) {
            _heard.text.emplace(code, text);
        };
        events.textTranslated = [this](int code, const std::string&, const std::string&, const std::string&,
                                       const std::string& text) { _heard.translated.emplace(code, text); };
        events.speechTranslated = [this](int code, const std::string& src, const std::string& target,
                                         const std::string& targetFileId, const std::string& seconds) {
            _heard.speechTranslated = {std::to_string(code), src, target, targetFileId, seconds};
        };
        events.speechFileTranslated = [this](int code, const std::string& src, const std::string& target,
                                             const std::string& path, const std::string& seconds) {
            _heard.speechFileTranslated = {std::to_string(code), src, target, path, seconds};
        };
        _engine.SetEvents(events);
    }

    // Polls before each check of the condition. Waiting without Poll would never see a result,
    // because the callbacks would not run.
    bool PollUntil(const std::function<bool()>& done) {
        return testing::WaitFor([&] {
            _engine.Poll();
            return done();
        });
    }

    // Returns void because the ASSERT macros leave a function with a plain return. Waiting for any
    // nonzero key, not just kKeyApplied, lets a refused sign-in show its code at once instead of
    // running out the wait.
    void SignInEngine() {
        ASSERT_EQ(_engine.SetAccount("demo", "key", "u1"), kVoiceOk);
        ASSERT_EQ(_engine.SignIn(15000ms), kVoiceOk);
        ASSERT_TRUE(PollUntil([&] { return _heard.key != 0; }));
        ASSERT_EQ(_heard.key, kKeyApplied);
        ASSERT_TRUE(_engine.IsSignedIn());
    }

    // Uses EXPECT, not ASSERT, because it returns a value. The second start must report kBusy
    // without disturbing the first recording, which still has to stop normally.
    std::string RecordFromWav() {
        testing::UseToneAsInput(_engine, _data.str() + "/tone.wav", 22050);
        std::string path = _data.str() + "/cache/1.amr";
        EXPECT_EQ(_engine.StartRecording(path), kVoiceOk);
        EXPECT_EQ(_engine.StartRecording(path), kBusy);
        EXPECT_EQ(_engine.StopRecording(), kVoiceOk);
        return path;
    }

    // Records kPhrase, spoken, and uploads it.
    void UploadSpokenPhrase() {
        // The source has to be set before recording starts. Stopping right after starting must
        // still leave the whole phrase in the file, since the speech tests expect most of its
        // words back.
        RecordingSource source;
        source.phrase = kPhrase;
        _engine.SetRecordingSource(source);
        ASSERT_EQ(_engine.StartRecording(_spokenPath), kVoiceOk);
        ASSERT_EQ(_engine.StopRecording(), kVoiceOk);
        ASSERT_EQ(_engine.Upload(_spokenPath, 15000ms), kVoiceOk);
        ASSERT_TRUE(PollUntil([&] { return _heard.uploaded.has_value(); }));
        ASSERT_EQ(std::get<0>(*_heard.uploaded), kUploadDone);
    }

    static constexpr const char* kPhrase = "we need more gold and soldiers";
    // Initialised from a base class member, which exists by then because bases are constructed
    // first.
    const std::string _spokenPath = _data.str() + "/cache/spoken.amr";
    // Built with the fixture object, before SetUp runs, so the base class must already have its
    // client when its constructor ends.
    VoiceEngine _engine{*_client};
    Heard _heard;
};

TEST_F(VoiceEngineTest, ARecordingTravelsUpAndDownByItsFileId) {
    SignInEngine();
    std::string path = RecordFromWav();
    // An AMR frame lasts 20 ms, so the tolerance allows one frame either way: 0.98 and 1.02 pass,
    // 0.96 does not.
    EXPECT_NEAR(*VoiceEngine::FileSeconds(path), 1.0, 0.021);

    ASSERT_EQ(_engine.Upload(path, 15000ms), kVoiceOk);
    // Has to stay ahead of the first Poll after the upload. Later the field may rightly be set,
    // and the check would prove nothing.
    EXPECT_FALSE(_heard.uploaded.has_value()) << "results arrive only from Poll";
    ASSERT_TRUE(PollUntil([&] { return _heard.uploaded.has_value(); }));
    auto [code, uploadedPath, fileId] = *_heard.uploaded;
    ASSERT_EQ(code, kUploadDone);
    EXPECT_EQ(uploadedPath, path);

    std::string cache = _data.str() + "/downloads";
    ASSERT_EQ(_engine.Download(fileId, cache, 10000ms), kVoiceOk);
    ASSERT_TRUE(PollUntil([&] { return _heard.downloaded.has_value(); }));
    EXPECT_EQ(std::get<0>(*_heard.downloaded), kDownloadDone);
    EXPECT_EQ(std::get<1>(*_heard.downloaded), cache + "/" + fileId);
    EXPECT_EQ(std::filesystem::file_size(cache + "/" + fileId), std::filesystem::file_size(path));
}

TEST_F(VoiceEngineTest, AFileIdThatWouldLeaveTheCacheIsRefused) {
    SignInEngine();
    std::string cache = _data.str() + "/downloads";
    // In turn: a path that climbs out, an absolute path, one that enters a folder and then climbs
    // two levels, so that it ends beside the cache, and an empty id, which would name the cache
    // folder itself.
    for (const char* id : {"../escaped", "/etc/passwd", "a/../../b", ""}) {
        // Cleared so that the refusal of the previous id cannot pass for this one.
        _heard.downloaded.reset();
        EXPECT_EQ(_engine.Download(id, cache, 10000ms), kUnsafeFileId) << id;
        EXPECT_FALSE(_heard.downloaded.has_value());
        // The refusal is both returned and reported as an event. A single Poll must deliver it,
        // with no waiting.
        _engine.Poll();
        ASSERT_TRUE(_heard.downloaded.has_value()) << id;
        EXPECT_EQ(std::get<0>(*_heard.downloaded), kUnsafeFileId);
    }
    // This is where "../escaped" would land when joined to the downloads folder.
    EXPECT_FALSE(std::filesystem::exists(_data.str() + "/escaped"));
}

TEST_F(VoiceEngineTest, AnUnknownFileIdFailsAndLeavesNoFile) {
    SignInEngine();
    std::string cache = _data.str() + "/downloads";
    // The id is well formed, so the call itself succeeds and the refusal comes only through the
    // event.
    ASSERT_EQ(_engine.Download("0123456789abcdef0123456789abcdef", cache, 10000ms), kVoiceOk);
    ASSERT_TRUE(PollUntil([&] { return _heard.downloaded.has_value(); }));
    EXPECT_EQ(std::get<0>(*_heard.downloaded), kRefused);
    // The cache folder may never have been created. Its existence is tested first because is_empty
    // throws on a missing path.
    EXPECT_TRUE(!std::filesystem::exists(cache) || std::filesystem::is_empty(cache));
}

TEST_F(VoiceEngineTest, RequestsBeforeSignInAreRefusedThroughTheirEvents) {
    EXPECT_EQ(_engine.Upload("x.amr", 1000ms), kNotSignedIn);
    EXPECT_EQ(_engine.TranslateText("hi", "en", "es", 1000ms), kNotSignedIn);
    // One Poll delivers both waiting refusals.
    _engine.Poll();
    ASSERT_TRUE(_heard.uploaded.has_value());
    EXPECT_EQ(std::get<0>(*_heard.uploaded), kNotSignedIn);
    ASSERT_TRUE(_heard.translated.has_value());
    EXPECT_EQ(_heard.translated->first, kNotSignedIn);
}

TEST_F(VoiceEngineTest, SpeechIsTranscribedAndTextTranslated) {
    // GTEST_SKIP returns from the test body, so nothing is signed in or uploaded when a tool is
    // missing.
    if (!HaveSpeechTools() || !ProgramExists("apertium")) GTEST_SKIP() << "speech or translation tools missing";
    SignInEngine();
    // An ASSERT inside the helper leaves only the helper. Without this wrapper the test would go
    // on and read an upload result that is not there.
    ASSERT_NO_FATAL_FAILURE(UploadSpokenPhrase());
    ASSERT_EQ(_engine.SpeechToText(std::get<2>(*_heard.uploaded), 0, 30000ms), kVoiceOk);
    ASSERT_TRUE(PollUntil([&] { return _heard.text.has_value(); }));
    EXPECT_EQ(_heard.text->first, kSpeechToTextDone);
    EXPECT_TRUE(services::MostWordsHeard(kPhrase, _heard.text->second)) << _heard.text->second;

    ASSERT_EQ(_engine.TranslateText("good morning my friend", "en", "es", 10000ms), kVoiceOk);
    ASSERT_TRUE(PollUntil([&] { return _heard.translated.has_value(); }));
    EXPECT_EQ(_heard.translated->first, kTranslateDone);
    // Looks for one word only, as the rest of the sentence may be translated in more than one way.
    EXPECT_NE(_heard.translated->second.find("amigo"), std::string::npos) << _heard.translated->second;
}

TEST_F(VoiceEngineTest, SpeechIsTranslatedIntoSpokenSpanish) {
    if (!HaveSpeechTools() || !ProgramExists("apertium")) GTEST_SKIP() << "speech or translation tools missing";
    SignInEngine();
    ASSERT_NO_FATAL_FAILURE(UploadSpokenPhrase());

    ASSERT_EQ(_engine.SpeechTranslate(std::get<2>(*_heard.uploaded), "en", "es", 30000ms), kVoiceOk);
    ASSERT_EQ(_engine.SpeechFileTranslate(_spokenPath, "en", "es", 30000ms), kVoiceOk);
    // Both requests are under way together and may finish in either order, so the wait needs both
    // fields.
    ASSERT_TRUE(PollUntil([&] { return _heard.speechTranslated && _heard.speechFileTranslated; }));
    for (const auto& heard : {*_heard.speechTranslated, *_heard.speechFileTranslated}) {
        ASSERT_EQ(heard[0], std::to_string(kTranslateDone));
        EXPECT_TRUE(services::MostWordsHeard(kPhrase, heard[1])) << heard[1];
        EXPECT_NE(heard[2].find("oro"), std::string::npos) << heard[2];
        // The reported seconds are the length of the original recording, not of the spoken
        // translation.
        EXPECT_NEAR(std::stod(heard[4]), *VoiceEngine::FileSeconds(_spokenPath), 0.05);
    }
    // For a file request the fourth string is the path that was passed in. For the other request
    // it is a new file id, which is downloaded below.
    EXPECT_EQ((*_heard.speechFileTranslated)[3], _spokenPath);

    // The spoken translation is a message of its own.
    std::string cache = _data.str() + "/downloads";
    ASSERT_EQ(_engine.Download((*_heard.speechTranslated)[3], cache, 10000ms), kVoiceOk);
    ASSERT_TRUE(PollUntil([&] { return _heard.downloaded.has_value(); }));
    ASSERT_EQ(std::get<0>(*_heard.downloaded), kDownloadDone);
    EXPECT_GT(*VoiceEngine::FileSeconds(std::get<1>(*_heard.downloaded)), 1.0);
}

// A listener that never accepts: requests to it get no answer.
class SilentListener {
public:
    // Port 0, left by the zeroed address, makes the system pick a free port, and getsockname reads
    // it back. The listen call matters: the system then completes connections by itself, so a
    // client connects and waits. Without it the connection would be refused at once and no timeout
    // would be tested.
    SilentListener() {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(_fd, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(_fd, 8);
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &size);
        _port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(_fd); }
    // A copy would close the same descriptor a second time.
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return _port; }

private:
    int _fd = -1;
    int _port = 0;
};

TEST_F(VoiceEngineTest, AServiceThatNeverAnswersTimesOutAndSignsNoOneIn) {
    SilentListener silent;
    // Replaces the address given in SetUp, and so must come before SignIn.
    _engine.SetServer("http://127.0.0.1:" + std::to_string(silent.port()));
    ASSERT_EQ(_engine.SetAccount("demo", "key", "u1"), kVoiceOk);
    // Starting the request succeeds. The timeout is seen only in the event.
    ASSERT_EQ(_engine.SignIn(200ms), kVoiceOk);
    ASSERT_TRUE(PollUntil([&] { return _heard.key != 0; }));
    EXPECT_EQ(_heard.key, kTimedOut);
    EXPECT_FALSE(_engine.IsSignedIn());
}

}  // namespace
}  // namespace citadel::voice

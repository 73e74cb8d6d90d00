// VoiceInterface through real scripts, against the reference voice service
// on 127.0.0.1. The scripts' callbacks write each call they get into
// `calls` as "name(arg,arg,...)".
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "VoiceServices.h"
#include "core/runtime/ScriptBindings.h"
#include "core/runtime/Tick.h"
#include "platform/engine/Application.h"
#include "platform/engine/BuildSettings.h"
#include "platform/engine/FrameDriver.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"
#include "platform/voice/ChildProgram.h"
#include "support/LogCapture.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"
#include "voice/ScriptBindings.h"
#include "voice/VoiceInterface.h"

namespace {

using citadel::testing::TempDir;
using citadel::voice::ProgramExists;
namespace fs = std::filesystem;

// Defines `calls`, the quoting helper and one recorder per callback. select('#', ...) counts nil
// arguments as well, so a failed upload shows up as "unloadEnd(path,nil,4100)" and loses nothing.
// `esc` puts a % before each punctuation character, so paths and ids match literally in a Lua
// pattern; its outer parentheses drop gsub's second result. The callbacks go to SetLuaCallback by
// position, so their order matters.
constexpr const char* kRecorder = R"lua(
    calls = {}
    function esc(s) return (s:gsub("%p", "%%%0")) end
    local function rec(name)
        return function(...)
            local parts = {}
            for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end
            calls[#calls + 1] = name .. "(" .. table.concat(parts, ",") .. ")"
        end
    end
    vi = VoiceInterface.GetIns()
    vi:SetLuaCallback(rec"unloadEnd", rec"speechToTextEnd", rec"playEnd", rec"speechTranslateEnd",
                      rec"textTranslateEnd", rec"speechFileTranslateEnd", rec"downloadRecordFileEnd")
)lua";

class VoiceInterfaceTest : public citadel::testing::LuaTest {
protected:
    void SetUp() override {
        // The skip returns before the service is made. TearDown still runs then, which is why it
        // tests `_services` before stopping it.
        if (!citadel::testing::HaveTool("espeak-ng")) GTEST_SKIP() << "espeak-ng missing";
        citadel::engine::Application::SetTemporaryCacheFolder(_dir.str() + "/cache");
        citadel::services::ServiceOptions options;
        options.dataFolder = _dir.str() + "/services";
        _services = std::make_unique<citadel::services::VoiceServices>(options);
        std::string error;
        ASSERT_TRUE(_services->Listen(&error)) << error;
        _services->RunInBackground();

        // Drops an instance left from before, so that GetIns below makes a new one. The cache
        // folder is already set at this point, as the instance starts with it as its cachePath.
        VoiceInterface::Dispose();
        citadel::lua::LuaBindings::Clear();
        citadel::core::RegisterCoreRuntimeBindings();
        citadel::voice::RegisterVoiceBindings();
        // The bindings have to be registered before they are bound to this test's state, and bound
        // before kRecorder runs, since that script uses VoiceInterface.
        citadel::lua::LuaBindings::BindAll(state);
        citadel::voice::RecordingSource source;
        // Gives recordings known words without a microphone; the speech cases below look for
        // "gold" in what comes back.
        source.phrase = kPhrase;
        VoiceInterface::GetIns()->recordingSource = source;
        Run(kRecorder);
        // The port is read from the running service, so the URL can only be built after Listen.
        Run("url = [[http://127.0.0.1:" + std::to_string(_services->port()) + "]]");
    }
    void TearDown() override {
        // Lua lets go of the instance and the recorded calls, and collects them, before the
        // instance is disposed.
        Run("vi = nil calls = nil collectgarbage()");
        VoiceInterface::Dispose();
        citadel::lua::LuaBindings::Clear();
        if (_services) _services->Stop();
    }

    // Frames of 50 ms (engine, then ticks) until the Lua expression `done`
    // holds; whether it did within the limit.
    bool FramesUntil(const std::string& done, std::chrono::seconds limit = std::chrono::seconds(40)) {
        return FramesUntil([&] { return Eval<bool>(done); }, limit);
    }
    bool FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        // The limit is real time, but every round advances the engine by 50 ms and sleeps only 5,
        // so frame time can run up to ten times faster than the clock. `done` is asked after the
        // frame, so its effects are seen at once.
        while (std::chrono::steady_clock::now() < end) {
            _driver.RunFrame(0.05f);
            Common::Utils::TickManager::GetIns().Update(0.05f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Frames for `span`, whatever happens.
    void FramesFor(std::chrono::seconds span) { FramesUntil([] { return false; }, span); }
    bool KeyAnswered() {
        // The text ends before "ok" or "error", so either answer ends the wait and the caller has
        // to check which one came. An older answer still in the log would end it too, so clear the
        // log before waiting for a second one.
        return FramesUntil([&] { return _log.Contains("OnApplyMessageKeyComplete "); }, std::chrono::seconds(20));
    }

    void SignIn() {
        // A result of 0 from Login says only that the request was sent. Whether the sign-in worked
        // is known when the key's answer arrives during later frames.
        Run(R"(vi:Init("demo", "key", url) login = vi:Login("u1", 1, 60))");
        ASSERT_EQ(Eval<int>("login"), 0);
        ASSERT_TRUE(KeyAnswered());
        ASSERT_TRUE(_log.Contains("OnApplyMessageKeyComplete ok"));
    }

    // Records the phrase, uploads it and leaves its id in `fileid` and its
    // path in `recorded`; `calls` is empty again.
    void Uploaded() {
        SignIn();
        // RecordStop returns a table with the path and the length in seconds. UnloadVoice finishes
        // later, through its callback.
        Run(R"(
            recorded = vi:RecordStart()
            local stopped = vi:RecordStop()
            stoppedPath, seconds = stopped[1], stopped[2]
            vi:UnloadVoice(recorded)
        )");
        ASSERT_TRUE(FramesUntil("#calls > 0"));
        // The callback must report the same id that the instance keeps in m_fileid.
        ASSERT_EQ(Eval<std::string>("calls[1]"), Eval<std::string>("'unloadEnd(' .. recorded .. ',' .. vi.m_fileid .. ')'"));
        // Copies the id, since a later upload may change m_fileid, and empties `calls` so that a
        // test counts only its own.
        Run("fileid = vi.m_fileid calls = {}");
    }

    std::string Calls() { return Eval<std::string>("table.concat(calls, ' ')"); }
    std::string Cache() const { return _dir.str() + "/cache/"; }

    static constexpr const char* kPhrase = "we need more gold and soldiers";
    // Declared before `_services` and therefore destroyed after it, so the folder holding the
    // service's data outlasts the service.
    TempDir _dir;
    citadel::engine::FrameDriver _driver;
    std::unique_ptr<citadel::services::VoiceServices> _services;
    citadel::testing::LogCapture _log;
};

TEST_F(VoiceInterfaceTest, TheInstanceStartsWithTheCacheFolderAndNoEngine) {
    EXPECT_EQ(Eval<std::string>("vi.cachePath"), Cache());
    EXPECT_TRUE(Eval<bool>("VoiceInterface.GetIns() == vi and vi.VoiceEngine == nil"));
    // No Init or Login has run. Recording calls answer nil and playing calls false, each with its
    // own log line, and none raises a Lua error.
    Run(R"(
        started, stopped, played, file, stop = vi:RecordStart(), vi:RecordStop(), vi:PlayVoice("a"),
                                               vi:PlayVoiceFile("a"), vi:StopPlayVoice()
    )");
    EXPECT_TRUE(Eval<bool>("started == nil and stopped == nil"));
    EXPECT_TRUE(Eval<bool>("played == false and file == false and stop == false"));
    for (const char* line : {"RecordStart error :  voiceEngine is null", "RecordStop error :  voiceEngine is null",
                             "PlayVoice error :  voiceEngine is null", "PlayVoiceFile error :  voiceEngine is null",
                             "StopPlayVoice error :  voiceEngine is null"}) {
        EXPECT_TRUE(_log.Contains(line)) << line;
    }
}

TEST_F(VoiceInterfaceTest, LoginTwiceAnswersZeroAndSignsInOnce) {
    Run(R"(vi:Init("demo", "key", url) first, second = vi:Login("u1", 1, 60), vi:Login("u2", 7, 60))");
    EXPECT_EQ(Eval<int>("first"), 0);
    EXPECT_EQ(Eval<int>("second"), 0);
    EXPECT_TRUE(Eval<bool>("vi.isAdd"));
    ASSERT_TRUE(KeyAnswered());
    // A second sign-in would answer some time after the first, so the frames go on for another
    // second before the answers are counted.
    FramesFor(std::chrono::seconds(1));
    EXPECT_TRUE(Eval<bool>("vi.VoiceEngine == true"));
    int applied = 0;
    // Adds 1 for every message that begins with the text, as find then returns 0.
    for (const auto& line : _log.lines()) applied += line.message.find("OnApplyMessageKeyComplete ok") == 0;
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(Eval<int>("vi:Login('u3', 0, 60)"), 0);
}

TEST_F(VoiceInterfaceTest, AFailedSignInIsNotKept) {
    // An empty first argument to Init makes Login fail at once with a nonzero result, before any
    // request is sent.
    Run(R"(vi:Init("", "key", url) refused = vi:Login("u1", 1, 60))");
    EXPECT_NE(Eval<int>("refused"), 0);
    EXPECT_TRUE(Eval<bool>("vi.VoiceEngine == nil"));

    // Nobody listens on port 1: the key never comes.
    Run(R"(vi:Init("demo", "key", "http://127.0.0.1:1") sent = vi:Login("u1", 1, 60))");
    EXPECT_EQ(Eval<int>("sent"), 0);
    ASSERT_TRUE(KeyAnswered());
    EXPECT_TRUE(_log.Contains("OnApplyMessageKeyComplete error : "));
    // The request was accepted, but the failed answer drops the engine again. That is what lets
    // the next Login start afresh instead of counting as already signed in.
    EXPECT_TRUE(Eval<bool>("vi.VoiceEngine == nil"));

    Run(R"(vi:Init("demo", "key", url) again = vi:Login("u1", 1, 60))");
    EXPECT_EQ(Eval<int>("again"), 0);
    // Removes the earlier error line, which would otherwise satisfy KeyAnswered before the new
    // answer is in.
    _log.Clear();
    ASSERT_TRUE(KeyAnswered());
    EXPECT_TRUE(_log.Contains("OnApplyMessageKeyComplete ok"));
    EXPECT_TRUE(Eval<bool>("vi.VoiceEngine == true"));
}

TEST_F(VoiceInterfaceTest, ARecordingIsNamedByTheLocalTimeInTheCache) {
    SignIn();
    // The second start gives nil and a log line and leaves the first recording running, so
    // RecordStop below still returns the first path.
    Run("first = vi:RecordStart() second = vi:RecordStart() recording = vi.isRecording");
    EXPECT_TRUE(Eval<bool>("second == nil and recording"));
    EXPECT_TRUE(_log.Contains("RecordStart error : isRecording"));
    const std::string path = Eval<std::string>("first");
    EXPECT_EQ(path.rfind(Cache(), 0), 0u) << path;
    // Cuts off the cache folder in front and the four characters of ".amr" behind, leaving the
    // digits.
    const std::string stamp = path.substr(Cache().size(), path.size() - Cache().size() - 4);
    EXPECT_EQ(path.substr(path.size() - 4), ".amr");
    // The bound is 13,000,000,000 seconds after 1601, which falls in late 2012, so a present-day
    // clock passes.
    EXPECT_GT(std::stoll(stamp), 130000000000000000LL) << "100 ns steps since 1601";
    Run("stopped = vi:RecordStop()");
    EXPECT_TRUE(Eval<bool>("stopped[1] == first and tonumber(stopped[2]) > 0 and not vi.isRecording"));
    EXPECT_TRUE(fs::exists(path));
}

// Scripts that give no source of their own record what the build setting
// "voice_input" names.
TEST_F(VoiceInterfaceTest, WithoutASourceOfItsOwnARecordingHearsTheBuildSetting) {
    if (!citadel::testing::HaveTool("sox")) GTEST_SKIP() << "sox missing";
    citadel::testing::Tone tone;
    tone.seconds = 1.5;
    const std::string wav = _dir.str() + "/input.wav";
    ASSERT_TRUE(citadel::testing::MakeTone(wav, tone));
    // Build settings outlive the test, so the old value is kept and put back before the result is
    // checked.
    const std::optional<std::string> shipped = citadel::engine::BuildSettings::Find("voice_input");
    citadel::engine::BuildSettings::Set("voice_input", "wav:" + wav);
    // SetUp gave the instance the spoken phrase as its source; while that is set, the build
    // setting would not be heard.
    VoiceInterface::GetIns()->recordingSource.reset();
    SignIn();
    Run("vi:RecordStart() stopped = vi:RecordStop()");
    citadel::engine::BuildSettings::Set("voice_input", shipped.value_or(""));
    // Accepts 1.479 to 1.521 seconds.
    EXPECT_NEAR(Eval<double>("tonumber(stopped[2])"), 1.5, 0.021) << "the tone, not the phrase";
}

// One event, success or failure, and the calls the scripts get for it.
struct EventCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // If true, the phrase is uploaded first and `fileid` and `recorded` are set. If false, the
    // test only signs in and both are nil, so such a case must not use them.
    bool needsUpload;
    const char* tool;    // a program the case needs beyond the synthesiser, or ""
    const char* action;  // Lua, with `fileid`, `recorded` and `cache` set
    const char* expect;  // Lua: the calls expected, in order
};

class VoiceEventTest : public VoiceInterfaceTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(VoiceEventTest, TheEventBecomesItsScriptCalls) {
    const EventCase& c = GetParam();
    if (*c.tool && !ProgramExists(c.tool)) GTEST_SKIP() << c.tool << " missing";
    if (c.needsUpload) {
        Uploaded();
    } else {
        SignIn();
    }
    Run("cache = vi.cachePath");
    Run(c.action);
    // This first evaluation serves only to learn how many calls to wait for. Its patterns may hold
    // old values: in UploadDone, vi.m_fileid changes once the new upload is done.
    Run(std::string("expected = {") + c.expect + "}");
    ASSERT_TRUE(FramesUntil("#calls >= #expected")) << Calls();
    Run(std::string("expected = {") + c.expect + "}");  // with the values the calls left
    for (int i = 1; i <= Eval<int>("#expected"); ++i) {
        // "^" ties the pattern to the start of the call but not to its end. A pattern may
        // therefore stop early, as "speechToTextEnd%(true,...gold" does, where the recognised text
        // can vary.
        EXPECT_TRUE(Eval<bool>("string.find(calls[" + std::to_string(i) + "], '^' .. expected[" +
                               std::to_string(i) + "]) ~= nil"))
            << "call " << i << " of: " << Calls() << "\nexpected: " << Eval<std::string>("expected[" + std::to_string(i) + "]");
    }
    // The wait ends at "at least", so this is the check that catches a surplus call.
    EXPECT_EQ(Eval<int>("#calls"), Eval<int>("#expected")) << Calls();
}

// Patterns are Lua patterns; `esc` quotes a value for one.
const EventCase kEventCases[] = {
    {"UploadDone", true, "", "calls = {} vi:UnloadVoice(recorded)",
     "'unloadEnd%(' .. esc(recorded) .. ',' .. esc(vi.m_fileid) .. '%)'"},
    {"UploadFailed", false, "", "vi:UnloadVoice(cache .. 'missing.amr')",
     "'unloadEnd%(' .. esc(cache) .. 'missing%.amr,nil,4100%)'"},
    {"DownloadNotWaitingToPlay", true, "", "vi:DownloadRecordedFile(fileid)",
     "'playEnd%(false%)', 'downloadRecordFileEnd%(true,' .. esc(cache .. fileid) .. ',' .. esc(fileid) .. '%)'"},
    {"DownloadWaitingToPlay", true, "", "vi:PlayVoice(fileid)",
     "'downloadRecordFileEnd%(true,' .. esc(cache .. fileid) .. ',' .. esc(fileid) .. '%)', 'playEnd%(true%)'"},
    {"DownloadFailed", false, "", "vi:DownloadRecordedFile('nosuchmessage')",
     "'playEnd%(false%)', 'downloadRecordFileEnd%(false,%d+%)'"},
    {"DownloadOfAnIdLeavingTheCache", false, "", "vi:PlayVoice('../outside')",
     "'playEnd%(false%)', 'downloadRecordFileEnd%(false,4101%)'"},
    {"PlayDone", true, "", "vi:PlayVoiceFile(recorded)", "'playEnd%(true%)'"},
    {"PlayFailed", false, "", "vi:PlayVoiceFile(cache .. 'missing.amr')", "'playEnd%(false%)'"},
    {"SpeechToTextDone", true, "pocketsphinx_continuous", "vi:SpeechToText(fileid)",
     "'speechToTextEnd%(true,' .. esc(fileid) .. ',.*gold'"},
    {"SpeechToTextFailed", false, "", "vi:SpeechToText('nosuchmessage')",
     "'speechToTextEnd%(false,nosuchmessage,%d+%)'"},
    {"SpeechTranslateDone", true, "apertium", "vi:SpeechTranslate(fileid, 'en', 'es')",
     "'speechTranslateEnd%(true,.*gold.*,.*oro'"},
    {"SpeechTranslateFailed", false, "", "vi:SpeechTranslate('nosuchmessage', 'en', 'es')",
     "'speechTranslateEnd%(false,%d+%)'"},
    {"TextTranslateDone", false, "apertium", "vi:TextTranslate('good morning my friend', 'en', 'es')",
     "'textTranslateEnd%(true,en,good morning my friend,es,.*amigo'"},
    {"TextTranslateFailed", false, "", "vi:TextTranslate('hello', 'en', 'xx')", "'textTranslateEnd%(false,en,hello,xx,'"},
    {"SpeechFileTranslateDone", true, "apertium", "vi:SpeechFileTranslate(recorded, 'en', 'es')",
     "'speechFileTranslateEnd%(true,' .. esc(recorded) .. ',.*gold.*,.*oro'"},
    {"SpeechFileTranslateFailed", false, "", "vi:SpeechFileTranslate(cache .. 'missing.amr', 'en', 'es')",
     "'speechFileTranslateEnd%(false,' .. esc(cache) .. 'missing%.amr,%d+%)'"},
};

// Names each test after its case, for example ".../UploadDone", where the default would be a bare
// index.
INSTANTIATE_TEST_SUITE_P(Events, VoiceEventTest, ::testing::ValuesIn(kEventCases),
                         [](const ::testing::TestParamInfo<EventCase>& param) { return param.param.name; });

TEST_F(VoiceInterfaceTest, ACachedMessagePlaysWithoutADownload) {
    Uploaded();
    Run("vi:DownloadRecordedFile(fileid)");
    // A plain download makes two calls, playEnd(false) and then downloadRecordFileEnd, and both
    // must be in before `calls` is emptied.
    ASSERT_TRUE(FramesUntil("#calls >= 2"));
    Run("calls = {}");
    // Removes the first download's line, so that the check at the end speaks only for PlayVoice.
    _log.Clear();
    Run("played = vi:PlayVoice(fileid)");
    // curPlayVoiceId is nil because the message plays straight from the cache and no download has
    // to be waited for.
    EXPECT_TRUE(Eval<bool>("played and vi.curPlayVoiceId == nil"));
    ASSERT_TRUE(FramesUntil("#calls >= 1")) << Calls();
    EXPECT_EQ(Calls(), "playEnd(true)");
    EXPECT_FALSE(_log.Contains("OnDownloadRecordFileComplete"));
}

TEST_F(VoiceInterfaceTest, PlaybackHoldsWhileTheApplicationIsPaused) {
    Uploaded();
    Run("vi:PlayVoiceFile(recorded)");
    citadel::engine::Application::NotifyPause(true);
    FramesFor(std::chrono::seconds(1));  // far longer in frame time than the message
    // If this fails, EXPECT still lets the test go on and lift the pause, which belongs to the
    // whole application.
    EXPECT_EQ(Calls(), "");
    citadel::engine::Application::NotifyPause(false);
    ASSERT_TRUE(FramesUntil("#calls >= 1")) << Calls();
    // The pause delays playback without cancelling it: the message still ends with playEnd(true),
    // and only once.
    EXPECT_EQ(Calls(), "playEnd(true)");
}

TEST_F(VoiceInterfaceTest, EventsForCallbacksNotSetAreSkipped) {
    SignIn();
    // Takes away the recorders set in SetUp. The failing upload needs one callback and the failing
    // download two, so three are found missing.
    Run(R"(
        vi:SetLuaCallback(nil, nil, nil, nil, nil, nil, nil)
        vi:UnloadVoice(vi.cachePath .. "missing.amr")
        vi:DownloadRecordedFile("nosuchmessage")
    )");
    // Nothing reaches `calls` any more, so the log is the only sign of progress.
    ASSERT_TRUE(FramesUntil([&] { return _log.Contains("downloadRecordFileEnd is not set"); }, std::chrono::seconds(20)));
    EXPECT_TRUE(_log.Contains("VoiceInterface: unloadEnd is not set, skipped"));
    EXPECT_TRUE(_log.Contains("VoiceInterface: playEnd is not set, skipped"));
    EXPECT_TRUE(_log.Contains("VoiceInterface: downloadRecordFileEnd is not set, skipped"));
    // A callback left unset is a normal choice for a script, so skipping it must not be logged as
    // an error.
    EXPECT_EQ(_log.Count(citadel::engine::LogKind::Error), 0u);
}

}  // namespace

// The demo's voice and analytics modules as "citadel run" runs them, against
// the reference voice and analytics services on 127.0.0.1: the real client
// executable, frames paced as a player's, the scripts' log lines, the mixed
// sound file, the downloaded message and "citadel-services events" read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "RunCitadel.h"
#include "ServiceFixture.h"
#include "VoiceServices.h"
#include "platform/voice/AmrFile.h"
#include "platform/voice/ChildProgram.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

namespace {

using citadel::testing::InOrder;
using citadel::testing::Outcome;
using citadel::testing::Quote;
using citadel::testing::RunCitadel;
namespace fs = std::filesystem;

// The phrase of the build setting voice_input the build ships.
constexpr const char* kPhrase = "we need more gold and soldiers";

// Every capture of `pattern`'s first group in `text`, in order.
std::vector<std::string> AllOf(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1].str());
    return found;
}

class DemoServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"espeak-ng", "pocketsphinx_continuous", "apertium"})
            if (!citadel::voice::ProgramExists(tool)) GTEST_SKIP() << tool << " is not installed";
        citadel::services::ServiceOptions options;
        options.dataFolder = dir / "services";
        services = std::make_unique<citadel::services::VoiceServices>(options);
        std::string error;
        ASSERT_TRUE(services->Listen(&error)) << error;
        services->RunInBackground();
        const std::string address = "http://127.0.0.1:" + std::to_string(services->port());
        // As scripts/run-demo.sh does: the shipped settings with the
        // analytics address added, the services' address in the data folder.
        const fs::path shipped = fs::path(CITADEL_EXE).parent_path() / "build-settings.ini";
        std::string settings;
        {
            std::ifstream in(shipped);
            settings.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ASSERT_FALSE(settings.empty()) << shipped;
        dir.Write("build-settings.ini", settings + "\nanalytics_base_url = " + address + "\n");
        dir.Write("data/citadel-services.txt", address);
    }
    void TearDown() override {
        if (services) services->Stop();
    }

    Outcome RunDemo() {
        return RunCitadel("run --frame-rate 30 --seconds 120 --data " + Quote(dir / "data") + " --build-settings " +
                          Quote(dir / "build-settings.ini") + " --audio-out " + Quote(dir / "mix.wav"));
    }

    citadel::testing::TempDir dir;
    std::unique_ptr<citadel::services::VoiceServices> services;
};

TEST_F(DemoServicesTest, EachPassSpeaksHearsTranslatesAndPlaysAMessageAndReportsAnAnalyticsEvent) {
    const Outcome run = RunDemo();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(InOrder(run.output, {"demo modules, pass 1", "demo modules, pass 2"})) << run.output;
    EXPECT_TRUE(InOrder(run.output, {"[demo] voice: signed in to http://127.0.0.1:", "[demo] voice: recorded ",
                                     "[demo] voice: uploaded as message ", "[demo] voice: heard \"",
                                     "[demo] voice: in Spanish (en to es): \"", "[demo] voice: playing message ",
                                     "[demo] voice: downloaded message ", "[demo] voice: the message played to its end",
                                     "[demo] voice: done", "[demo] GameStart again after the restart",
                                     "[demo] voice: the message played to its end", "[demo] voice: done"}))
        << run.output;

    const auto heard = AllOf(run.output, R"re(\[demo\] voice: heard "([^"]*)")re");
    ASSERT_EQ(heard.size(), 2u) << run.output;
    for (const auto& words : heard) EXPECT_TRUE(citadel::services::MostWordsHeard(kPhrase, words)) << words;
    // Spanish, loosely: words the phrase's translation is made of.
    const auto spanish = AllOf(run.output, R"re(in Spanish \(en to es\): "([^"]*)")re");
    ASSERT_EQ(spanish.size(), 2u) << run.output;
    for (const auto& text : spanish) {
        EXPECT_NE(text, heard[0]);
        const auto words = citadel::services::Words(text);
        const bool plausible = std::any_of(words.begin(), words.end(), [](const std::string& w) {
            return w == "necesitamos" || w == "oro" || w == "soldados" || w == "y";
        });
        EXPECT_TRUE(plausible) << text;
    }

    // The message came down under its id, and is real AMR-NB sound.
    const auto downloaded = AllOf(run.output, R"re(voice: downloaded message ([0-9a-f]{32}) )re");
    ASSERT_EQ(downloaded.size(), 2u) << run.output;
    const std::string message = dir.Read("data/cache/" + downloaded.back());
    const auto pcm = citadel::voice::DecodeAmr(message);
    ASSERT_TRUE(pcm.has_value());
    EXPECT_GT(pcm->size(), 8000u) << "more than a second at 8 kHz";

    // Its playback is in the mix: the last pass's sound between the end of
    // its music (which may overlap the message's start) and the end of the
    // message is the message alone.
    const double musicEnd = std::stod(AllOf(run.output, R"re(music and UI sound finished at ([0-9.]+) s)re").back());
    const double start = std::stod(AllOf(run.output, R"re(playing it from ([0-9.]+) s)re").back());
    const double end = std::stod(AllOf(run.output, R"re(played to its end at ([0-9.]+) s)re").back());
    const double from = std::max(start, musicEnd) + 0.1;
    const double to = end - 0.2;
    ASSERT_GT(to - from, 1.0) << "music " << musicEnd << " s, message " << start << " to " << end << " s";
    const citadel::testing::Recording mixed = citadel::testing::ReadSound(dir / "mix.wav");
    ASSERT_EQ(mixed.channels, 2);
    const long rate = mixed.rate;
    const auto during = mixed.Channel(0, static_cast<long>(from * rate), static_cast<long>(to * rate));
    EXPECT_GT(citadel::testing::Rms(during), 0.01);

    // Both passes' analytics events, as the service lists them, with the
    // "&", "=" and non-ASCII letters of their type text intact.
    const auto sent = AllOf(run.output, R"re(analytics: sent the install event "([^"]*)")re");
    ASSERT_EQ(sent.size(), 2u) << run.output;
    EXPECT_EQ(sent[0], "InstallApp&source=citadel demo&pass=1 — ¡sí, señor!");
    const Outcome events =
        citadel::testing::RunProgram(CITADEL_SERVICES_EXE, "events --data " + Quote(dir / "services"));
    ASSERT_EQ(events.exitCode, 0) << events.output;
    for (const auto& type : sent) EXPECT_NE(events.output.find("\"dataType\":\"" + type + "\""), std::string::npos)
        << type << "\n" << events.output;
    EXPECT_NE(events.output.find(R"(\"versionID\":\"1.0.1\",\"appType\":\"FullAndroid\")"), std::string::npos)
        << events.output;
}

}  // namespace

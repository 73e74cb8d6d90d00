// A content update as a game team ships one: the demo content packaged as
// version 1 with the application, version 2 of its news bundle published
// to a real content server (nginx on 127.0.0.1) with citadel-pack, signed,
// and the real client run on it twice with one data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "RunCitadel.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using citadel::testing::InOrder;
using citadel::testing::NginxServer;
using citadel::testing::Outcome;
using citadel::testing::Quote;
using citadel::testing::RunCitadel;
using citadel::testing::RunProgram;

const std::string kSource = CITADEL_SOURCE_DIR;
const std::string kNewsOnServer = "b_2/config/demonews.respak";
const char* const kOldNews = "before the update, Config/DemoNews says \"News of version 1, shipped in the package.\"";
const char* const kNewNews = "says \"News of version 2, downloaded from the content server.\"";

std::size_t FilesUnder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    std::size_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) ++n;
    return n;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

class ContentUpdateTest : public ::testing::Test {
protected:
    citadel::testing::TempDir dir;
    std::string publicKey;

    void SetUp() override {
        if (!NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
        const Outcome key = Pack("keygen " + Quote(dir / "keys/content.pem"));
        const std::string prefix = "content_public_key = ";
        const auto at = key.output.find(prefix);
        ASSERT_NE(at, std::string::npos) << key.output;
        publicKey = key.output.substr(at + prefix.size(), key.output.find('\n', at) - at - prefix.size());

        // The demo's other files on the server (its word lists), so that its
        // other modules need not wait for them.
        fs::copy(kSource + "/content/demo-server", dir / "server", fs::copy_options::recursive);
        Publish(kSource + "/content/demo", dir / "package", 1);
        // Version 2: the same content with the newer bundles of content/demo-v2.
        fs::copy(kSource + "/content/demo", dir / "content-v2", fs::copy_options::recursive);
        fs::copy(kSource + "/content/demo-v2", dir / "content-v2",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Publish(dir / "content-v2", dir / "package-v2", 2);

        std::ifstream defaults(fs::path(CITADEL_EXE).parent_path() / "build-settings.ini");
        std::stringstream settings;
        settings << defaults.rdbuf() << "\ncontent_public_key = " << publicKey << "\n";
        dir.Write("build-settings.ini", settings.str());
    }

    static Outcome Pack(const std::string& arguments) {
        Outcome run = RunProgram(CITADEL_PACK_EXE, arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run;
    }

    void Publish(const std::string& content, const std::string& out, int version) {
        Pack("package " + Quote(content) + " " + Quote(out) + " --server " + Quote(dir / "server") + " --version " +
             std::to_string(version) + " --sign " + Quote(dir / "keys/content.pem") + " --string-keys " +
             Quote(kSource + "/content/demo/string_keys.txt"));
    }

    // The client on the version 1 package, with the content server at
    // `main` (and `backup`, when given).
    Outcome RunClient(const NginxServer& main, const NginxServer* backup = nullptr) {
        std::string config = R"({"version": "1.0.1", "useLocalAssets": false, "frameRate": 30, "logLevel": "DEBUG",)"
                             R"( "remoteBundleUrl": ")" + main.Url("/") + "\"";
        if (backup) config += R"(, "remoteBundleUrl_backup": ")" + backup->Url("/") + "\"";
        dir.Write("config.json", config + "}");
        return RunCitadel("run --config " + Quote(dir / "config.json") + " --content " + Quote(dir / "package") +
                          " --data " + Quote(dir / "data") + " --build-settings " + Quote(dir / "build-settings.ini") +
                          " --seconds 20");
    }

    std::string StoredNews() const { return dir / "data/assets/remote_bundle/config/demonews.respak"; }
};

TEST_F(ContentUpdateTest, TheFirstRunDownloadsVersionTwoAndTheSecondUsesTheStoredCopy) {
    NginxServer server(dir / "server", true);
    ASSERT_TRUE(server.Running()) << server.Error();

    const Outcome first = RunClient(server);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(InOrder(first.output,
                        {kOldNews, "content verified: the catalogue of version 2",
                         "[demo] catalogue update: config/demonews version 2 is new: downloading",
                         "content verified: config/demonews matches its signed SHA-256",
                         "[demo] catalogue update: downloaded config/demonews: ",
                         std::string("(version 2, from the download) ") + kNewNews}))
        << first.output;
    EXPECT_EQ(Count(server.Requests(), "200 /" + kNewsOnServer), 1u) << server.Requests();
    EXPECT_TRUE(fs::is_regular_file(StoredNews()));

    const std::size_t seen = server.Requests().size();
    const Outcome second = RunClient(server);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(InOrder(second.output,
                        {kOldNews, "content verified: the catalogue of version 2",
                         "the stored copy of config/demonews (version 2) is current: nothing to download",
                         std::string("(version 2, from the stored copy) ") + kNewNews}))
        << second.output;
    const std::string secondRequests = server.Requests().substr(seen);
    EXPECT_NE(secondRequests.find("/bundle_versions.txt"), std::string::npos) << secondRequests;
    EXPECT_EQ(secondRequests.find(".respak"), std::string::npos) << "no bundle is fetched again:\n" << secondRequests;
}

// A damaged copy on both addresses: one that keeps its size but not its
// bytes fails its signed digest and is fetched again (six times in all),
// then from the backup address; a cut one fails its size and goes to the
// backup address at once. Either way nothing is stored and the news stays
// unloaded, as the loader reported. The demo asks for the news three times:
// in its first pass after the update, and in its second (after the restart
// in place, on the catalogue of version 2 it applied) both before and after
// the update; each ask fetches as above.
TEST_F(ContentUpdateTest, ADamagedVersionTwoIsNeverStoredOrOpened) {
    const std::string good = dir.Read("server/" + kNewsOnServer);
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t mainRequests;
    };
    std::string flipped = good;
    flipped.back() = static_cast<char>(flipped.back() ^ 0x20);
    const Case cases[] = {
        {"one byte changed", flipped, 6},
        {"cut short", good.substr(0, good.size() / 2), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "data");
        dir.Write("server/" + kNewsOnServer, c.bytes);
        NginxServer main(dir / "server", true);
        NginxServer backup(dir / "server", true);
        ASSERT_TRUE(main.Running() && backup.Running()) << main.Error() << backup.Error();

        const Outcome run = RunClient(main, &backup);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::size_t asks = Count(run.output, "LoadAsync config/demonews error:");
        EXPECT_EQ(asks, 3u) << run.output;
        EXPECT_EQ(Count(main.Requests(), "200 /" + kNewsOnServer), asks * c.mainRequests) << main.Requests();
        EXPECT_EQ(Count(backup.Requests(), "200 /" + kNewsOnServer), asks) << backup.Requests();
        EXPECT_EQ(Count(run.output, "config/demonews: trying the backup address " + backup.Url("/")), asks);
        EXPECT_TRUE(InOrder(run.output,
                            {kOldNews, "config/demonews download from " + main.Url(kNewsOnServer) + " failed",
                             "config/demonews: trying the backup address " + backup.Url("/"),
                             "config/demonews download from " + backup.Url(kNewsOnServer) + " failed",
                             "LoadAsync config/demonews error:net error download: " + backup.Url(kNewsOnServer),
                             "[demo] catalogue update: Config/DemoNews version 2 could not be loaded"}))
            << run.output;
        EXPECT_EQ(run.output.find(kNewNews), std::string::npos) << run.output;
        EXPECT_EQ(FilesUnder(dir / "data/assets/remote_bundle"), 0u) << "nothing stored, no partial download left";
    }
}

}  // namespace

// The demo's update module, a real script, against a real content server.
#include <gtest/gtest.h>

#include <cstdlib>

#include "download/DownLoadFile.h"
#include "download/DownloadTestSupport.h"
#include "download/ScriptBindings.h"
#include "platform/engine/Application.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFileLoader.h"
#include "platform/lua/LuaFixture.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"
#include "util/ScriptBindings.h"

namespace GameFramework {
namespace {

using citadel::testing::NginxServer;
using citadel::testing::Pattern;
using citadel::testing::TempDir;

// Runs the demo's Lua module the way the client would: engine, util and download bindings, the
// file loader and a data folder, here the temporary `cache`. The test takes the place of the frame
// loop.
class UpdateDemoTest : public citadel::testing::LuaTest {
protected:
    void SetUp() override {
        if (!NginxServer::Available()) GTEST_SKIP() << "nginx is not installed (scripts/install-deps.sh)";
        // The update lands in the client's data folder, the only place the
        // scripts may write.
        citadel::engine::Application::SetPersistentFolder(cache.str());
        DownLoadFile::Reset();
        // The module reads the notes through OSUtil, by their name in the
        // data folder.
        citadel::engine::RegisterEngineBindings();
        // The bindings are registered before BindAll, which then applies them to this test's Lua
        // state.
        citadel::util::RegisterUtilBindings();
        RegisterDownloadBindings();
        citadel::lua::LuaBindings::BindAll(state);
        // The demo's scripts come from its content folder, through the
        // bridge's own file loader as in the client.
        citadel::lua::LuaFileLoader::Publish(loader);
        loader->AddSearchPath(std::string(CITADEL_SOURCE_DIR) + "/content/demo/Lua/Game");
        // Taken after the bindings and the loader are set up, so what they hold counts as part of
        // the baseline.
        baseline = state.ReferenceCount();
    }
    void TearDown() override {
        DownLoadFile::Reset();
        loader->Dispose();
    }

    // Runs the module's frames until it ends (at most `frames`).
    void Drive(int frames) {
        for (int i = 0; i < frames; ++i) {
            // No engine loop runs here, so the hand-over at the start of a frame is made by hand.
            // Without it the module would not see the progress of the unpacking thread.
            citadel::engine::BackgroundWork::Deliver();
            // Step returns false once the module has nothing more to do. With 20000 frames and 2
            // ms of sleep in each, a run that never ends is given up after 40 s or a little more.
            if (!Eval<bool>("demo.Step()")) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Created together with the fixture and not in SetUp, so TearDown can dispose of it even when
    // the test was skipped.
    std::shared_ptr<citadel::lua::LuaFileLoader> loader = std::make_shared<citadel::lua::LuaFileLoader>();
    TempDir site;
    TempDir cache;
};

TEST_F(UpdateDemoTest, DownloadsUnpacksAndReadsAFileOutOfTheUpdateWithProgress) {
    site.Write("stage/update/notes.txt", "Patch 1.2: new maps");
    site.Write("stage/update/bundles/ui.respak", Pattern(3 << 20));
    ASSERT_EQ(std::system(("cd " + site / "stage" + " && zip -qr ../update.zip . >/dev/null").c_str()), 0);
    NginxServer server(site.path());
    ASSERT_TRUE(server.Running()) << server.Error();
    // Long brackets take the text literally, so a path or URL needs no escaping. Both values
    // become globals that the next script reads.
    Run("url = [[" + server.Url("/update.zip") + "]]; cache = [[" + cache.str() + "]]");
    Run(R"(
        demo = require("UpdateDemo")
        result = nil
        started = demo.Start(url, cache, function(ok, text) result = tostring(ok) .. ":" .. text end)
    )");
    EXPECT_TRUE(Eval<bool>("started"));
    Drive(20000);
    EXPECT_EQ(Eval<std::string>("result"), "true:Patch 1.2: new maps");
    // The last progress line must show the whole archive, counted in archive bytes: the same
    // number on both sides of the slash.
    EXPECT_EQ(Eval<std::string>("demo.progress[#demo.progress]"),
              "[update] unpack " + std::to_string(std::filesystem::file_size(site / "update.zip")) + "/" +
                  std::to_string(std::filesystem::file_size(site / "update.zip")) + " bytes (100%)");
    // Looks for a download line that reached 100% anywhere in the list, since unpack lines follow
    // it. The final `true` makes find compare plain text; otherwise the parentheses and the
    // percent sign would act as pattern characters.
    EXPECT_TRUE(Eval<bool>("(function() for _, l in ipairs(demo.progress) do "
                           "if l:find('download', 1, true) and l:find('(100%)', 1, true) then return true end "
                           "end return false end)()"));
    EXPECT_EQ(cache.Read("unpacked/update/notes.txt"), "Patch 1.2: new maps");
}

// Nothing was written to `site`, so the server has no such file. The failure has to travel from
// the download through Step to the script's callback as `false` with a text.
TEST_F(UpdateDemoTest, AMissingArchiveEndsWithTheDownloadFailure) {
    NginxServer server(site.path());
    ASSERT_TRUE(server.Running()) << server.Error();
    Run("url = [[" + server.Url("/none.zip") + "]]; cache = [[" + cache.str() + "]]");
    Run(R"(
        demo = require("UpdateDemo")
        demo.Start(url, cache, function(ok, text) result = tostring(ok) .. ":" .. text end)
    )");
    Drive(20000);
    // Only the beginning is fixed: the callback's "false:" followed by the download's error tag.
    // What comes after it is left open.
    EXPECT_EQ(Eval<std::string>("result").rfind("false:--ProtocolError--", 0), 0u) << Eval<std::string>("result");
}

}  // namespace
}  // namespace GameFramework

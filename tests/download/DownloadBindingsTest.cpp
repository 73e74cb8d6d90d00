// The download classes through the real Lua bridge, driven by scripts.
#include <gtest/gtest.h>

#include <filesystem>

#include "download/DownLoadFile.h"
#include "download/DownloadTestSupport.h"
#include "download/MultiDownloader.h"
#include "platform/engine/Application.h"
#include "download/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"

namespace GameFramework {
namespace {

using citadel::testing::HttpFault;
using citadel::testing::HttpTestServer;
using citadel::testing::Pattern;
using citadel::testing::TempDir;
using citadel::testing::WaitFor;
namespace fs = std::filesystem;

// Gives each test a Lua state with the download classes bound, plus a server and a folder of its
// own. Both downloaders keep static state, so they are reset before and after each test.
class DownloadBindingsTest : public citadel::testing::LuaTest {
protected:
    void SetUp() override {
        // Scripts may only download into the client's own folders.
        citadel::engine::Application::SetPersistentFolder(dir.str());
        DownLoadFile::Reset();
        MultiDownloader::Reset();
        // Registration has to precede BindAll, which puts the registered classes into this test's
        // Lua state.
        RegisterDownloadBindings();
        citadel::lua::LuaBindings::BindAll(state);
        // Taken after binding, so references the bindings themselves hold belong to the baseline.
        baseline = state.ReferenceCount();
    }
    // Ends the downloads while the server, the folder and the Lua state still exist.
    void TearDown() override {
        DownLoadFile::Reset();
        MultiDownloader::Reset();
    }
    // Long brackets take the value literally, so backslashes and quotes need no escaping. The
    // value must not contain "]]", which would end the string early.
    void Set(const std::string& name, const std::string& value) { Run(name + " = [[" + value + "]]"); }

    HttpTestServer server;
    TempDir dir;
};

// The clone is made between two changes: it carries the chunk count 4 and the nested time-out 5000
// set before it, and keeps 4 when the source later goes to 8. Two reads of Default_Cfg must
// compare equal in Lua.
TEST_F(DownloadBindingsTest, ScriptsMakeChangeAndCloneDownloadSettings) {
    Run(R"(
        local cfg = GameFramework.DownloadSettings()
        fresh = cfg.ChunkCount .. "," .. tostring(cfg.ParallelDownload) .. "," .. cfg.Timeout .. "," ..
                cfg.RequestConfiguration.Timeout .. "," .. tostring(cfg.RequestConfiguration.KeepAlive)
        cfg.ChunkCount = 4
        cfg.RequestConfiguration.Timeout = 5000
        local copy = cfg:Clone()
        cfg.ChunkCount = 8
        copied = copy.ChunkCount .. "," .. copy.RequestConfiguration.Timeout
        default = GameFramework.MultiDownloader.Default_Cfg == GameFramework.MultiDownloader.Default_Cfg
    )");
    EXPECT_EQ(Eval<std::string>("fresh"), "1,false,1000,30000,false");
    EXPECT_EQ(Eval<std::string>("copied"), "4,5000");
    EXPECT_TRUE(Eval<bool>("default"));
}

TEST_F(DownloadBindingsTest, AScriptBatchDownloadReportsProgressAndCompletionFromUpdate) {
    const std::string content = Pattern(300000);
    server.Put("/a.respak", content);
    Set("url", server.Url("/a.respak"));
    Set("path", dir / "a.respak");
    // The end callback stores id and error text as one string, so "0:" means download 0 ended
    // without an error. Stopping an id that was not handed out returns false and raises no error.
    Run(R"(
        local M = GameFramework.MultiDownloader
        local cfg = GameFramework.DownloadSettings()
        cfg.ChunkCount = 3
        cfg.ParallelDownload = true
        ended = nil
        last = 0
        id = M.Download(url, path, function(i, err) ended = tostring(i) .. ":" .. err end, cfg)
        ok = M.AddDownloadProgress(id, function(i, got, total, speed) last = got end)
        unknown = M.Stop(1234)
    )");
    EXPECT_EQ(Eval<int>("id"), 0);
    EXPECT_TRUE(Eval<bool>("ok"));
    EXPECT_FALSE(Eval<bool>("unknown"));
    // The script's callbacks run from within Update, so the loop has to call it each round before
    // looking at the result; without it ended would stay nil.
    ASSERT_TRUE(WaitFor([&] {
        MultiDownloader::Update();
        return Eval<bool>("ended ~= nil");
    }));
    EXPECT_EQ(Eval<std::string>("ended"), "0:");
    // The last progress report must carry the complete size, so a script's progress display can
    // reach its end.
    EXPECT_EQ(Eval<double>("last"), 300000.0);
    EXPECT_TRUE(dir.Read("a.respak") == content);
}

TEST_F(DownloadBindingsTest, AScriptPollsASingleFileDownloadAndAnUnpack) {
    dir.Write("stage/data/info.txt", "hello from the update");
    // Zipping from inside the stage folder gives entries such as "data/info.txt" without a "stage"
    // prefix. The archive lands one level up, in the folder the server serves. The test needs a
    // zip command on the machine.
    ASSERT_EQ(std::system(("cd " + dir / "stage" + " && zip -qr ../u.zip . >/dev/null").c_str()), 0);
    server.ServeFolder(dir.path());
    Set("url", server.Url("/u.zip"));
    Set("path", dir / "got/u.zip");
    Set("cache", dir / "cache");
    Run(R"(
        local D = GameFramework.DownLoadFile
        D.StartDownThreader()
        started = D.DownLoad(url, path, 0)
        again = D.DownLoad(url, path, 0)
    )");
    EXPECT_TRUE(Eval<bool>("started"));
    EXPECT_FALSE(Eval<bool>("again"));
    // Waits for any end, good or bad; the next check then demands 2 and prints the error text if
    // the status is something else.
    ASSERT_TRUE(WaitFor([&] { return Eval<int>("GameFramework.DownLoadFile.downStatus") >= 2; }));
    EXPECT_EQ(Eval<int>("GameFramework.DownLoadFile.downStatus"), 2) << Eval<std::string>("GameFramework.DownLoadFile.downError");
    EXPECT_EQ(Eval<double>("GameFramework.DownLoadFile.totalSize"), static_cast<double>(fs::file_size(dir / "u.zip")));
    // Stop is called right after the unpack has started. It returns the download status to 0 but
    // does not end the unpack, which the wait below sees through to its last byte.
    Run(R"(
        local D = GameFramework.DownLoadFile
        unpack = D.StartDecompress(path, cache, 0, 0, true)
        D.Stop()
        status = D.downStatus
    )");
    EXPECT_EQ(Eval<int>("unpack"), 0);
    EXPECT_EQ(Eval<int>("status"), 0);
    // Both sizes may still be 0 when polling starts, and 0 == 0 would pass too early, so the total
    // must be above zero before the two are compared.
    ASSERT_TRUE(citadel::testing::WaitForSeen([&] {
        return Eval<bool>("GameFramework.DownLoadFile.compressFileSize > 0 and "
                          "GameFramework.DownLoadFile.decompressSize == GameFramework.DownLoadFile.compressFileSize");
    }));
    EXPECT_EQ(dir.Read("cache/data/info.txt"), "hello from the update");
    EXPECT_EQ(Eval<std::string>("GameFramework.DownLoadFile.decompressError"), "");
}

TEST_F(DownloadBindingsTest, AScriptSteppedWebLoaderCallsItsScriptCallbacks) {
    server.Put("/w", Pattern(100000));
    Set("url", server.Url("/w"));
    Set("path", dir / "w.bin");
    // The script drives the loader itself, at most 1000 steps, so a stuck download fails the test
    // instead of hanging it. The loop checks for nil because a failure sets finished to false,
    // which must end it as well. The length is read before Clear.
    Run(R"(
        local loader = GameFramework.WebLoader()
        reports = 0
        finished = nil
        loader.OnUpdateProcess = function(done, total) reports = reports + 1 end
        loader:LoadAssets(url, path, function(ok) finished = ok end, 64, 3, true)
        for i = 1, 1000 do
            if finished ~= nil then break end
            loader:Step()
        end
        length = loader.countLength
        loader:Clear()
    )");
    EXPECT_TRUE(Eval<bool>("finished"));
    EXPECT_GE(Eval<int>("reports"), 2);
    EXPECT_EQ(Eval<double>("length"), 100000.0);
    EXPECT_EQ(fs::file_size(dir / "w.bin"), 100000u);
    // A nil where a string is needed is refused by the binding with Lua's usual argument message,
    // giving position and function name.
    EXPECT_EQ(ErrorOf("GameFramework.DownLoadFile.DownLoad(nil, 'x', 0)"),
              "test:1: bad argument #1 to 'DownLoad' (string expected, got nil)");
}

// Every call that writes a downloaded or unpacked file refuses a target
// outside the client's folders before it starts; nothing is fetched.
TEST_F(DownloadBindingsTest, DownloadsAndUnpackingRefuseTargetsOutsideTheClientsFolders) {
    citadel::testing::TempDir outside;
    // The file really exists, so the unpack call from this folder is refused for where it lies and
    // not because nothing is there.
    outside.Write("update.zip", "not really a zip");
    Set("url", server.Url("/never"));
    Set("outside", outside.str());
    // DATA is a Lua global set below, before the loop runs these strings. The last call starts
    // with the allowed folder but climbs out through "..", so comparing just the beginning of the
    // path would let it pass.
    const char* const calls[] = {
        "GameFramework.DownLoadFile.DownLoad(url, outside .. '/a.bin', 0)",
        "GameFramework.DownLoadFile.DownLoadEx(url, outside .. '/a.bin', 0)",
        "GameFramework.DownLoadFile.EngineRequestDownload(url, outside .. '/a.bin', function() end, true)",
        "GameFramework.DownLoadFile.StartDecompress(outside .. '/update.zip', DATA, 0, 0, true)",
        "GameFramework.DownLoadFile.StartDecompressEx(DATA .. '/u.zip', outside, 0, 0, true)",
        "GameFramework.MultiDownloader.Download(url, outside .. '/a.bin', function() end, nil)",
        "GameFramework.WebLoader():LoadAssets(url, outside .. '/a.bin', function() end, 64, 3, true)",
        "GameFramework.DownLoadFile.DownLoad(url, DATA .. '/../escape.bin', 0)",
    };
    Set("DATA", dir.str());
    for (const char* call : calls) EXPECT_NE(ErrorOf(call).find("file path \""), std::string::npos) << call;
    EXPECT_EQ(Eval<int>("GameFramework.DownLoadFile.downStatus"), 0);
    EXPECT_TRUE(server.Requests().empty());
    // One entry, the update.zip written above, means that no refused call left a file or folder
    // behind, not even an empty one.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace GameFramework

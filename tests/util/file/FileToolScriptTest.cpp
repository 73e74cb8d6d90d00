// The file tool as scripts use it, through the real Lua bridge: inside the
// client's folders everything works end to end; outside them every
// operation is refused with a Lua error before it touches anything.
#include <gtest/gtest.h>

#include <filesystem>

#include "util/file/ZipFixture.h"
#include "platform/engine/Application.h"
#include "platform/lua/LuaFixture.h"
#include "support/TempDir.h"
#include "util/file/ScriptBindings.h"

namespace {

using citadel::engine::Application;

// Puts the four client folders under one temporary folder. "outside" is their sibling there and
// belongs to none of them, so it stands for the rest of the disk.
class FileToolScriptTest : public citadel::testing::LuaTest {
protected:
    // The base's Lua state and `dir` are both constructed before this body runs, so the folders
    // can be set and the tool bound here, ahead of any test's script.
    FileToolScriptTest() {
        Application::SetPersistentFolder(dir / "data");
        Application::SetTemporaryCacheFolder(dir / "cache");
        Application::SetDataFolder(dir / "content");
        Application::SetStreamingFolder(dir / "content/stream");
        citadel::util::Bind_FileTool(state);
        // Long brackets keep Lua from reading escapes in the paths. The two globals let the
        // scripts below build paths without knowing the temporary folder's name.
        Run("DATA = [[" + (dir / "data") + "]] OUTSIDE = [[" + (dir / "outside") + "]]");
    }

    citadel::testing::TempDir dir;
};

TEST_F(FileToolScriptTest, ScriptsWriteReadListZipAndUnzipFiles) {
    // Results go into Lua globals, which outlive the chunk and are read back with Eval; helpers
    // such as `save` are local. The steps build on each other: the files must exist before they
    // are zipped, and the copy must be unpacked before it is moved and deleted. The raw string
    // passes \n and \0 through for Lua to decode.
    Run(R"(
        local F = Core.FileTool
        local save = DATA .. "/save"
        wrote = F.WriteAllText(save .. "/notes/a.txt", "hello\nworld")
            and F.WriteAllText(save .. "/notes/a.txt", "\n!", true)
            and F.WriteBytesToFile(save .. "/bin/b.bin", "\0\1\2", false)
        text = F.ReadAllText(save .. "/notes/a.txt", F.utf8)
        lines = F.ReadAllLines(save .. "/notes/a.txt")
        bytes = F.ReadBytesFromFile(save .. "/bin/b.bin")
        local info = F.GetFileInfo(save .. "/bin/b.bin")
        infoName, infoLength, infoExists = info.Name, info.Length, info.Exists
        files = F.GetAllFilePaths(save)
        textFiles = F.GetAllFilePaths({save}, "*.txt", 1)
        F.CreateZipFromDirectory(save, DATA .. "/out/save.zip")
        F.ExtractZipToDirectory(DATA .. "/out/save.zip", DATA .. "/copy")
        copied = F.ReadAllText(DATA .. "/copy/notes/a.txt")
        copiedBytes = F.ReadBytesFromFile(DATA .. "/copy/bin/b.bin")
        moved = F.Move(DATA .. "/copy", DATA .. "/moved")
        gone = not F.IsExistDirectory(DATA .. "/copy") and F.IsExistFile(DATA .. "/moved/notes/a.txt")
        deleted = F.DeleteDirectory(DATA .. "/moved")
        missing = F.ReadAllText(DATA .. "/moved/notes/a.txt")
    )");
    EXPECT_TRUE(Eval<bool>("wrote"));
    EXPECT_EQ(Eval<std::string>("text"), "hello\nworld\n!");
    EXPECT_EQ(Eval<std::vector<std::string>>("lines"), (std::vector<std::string>{"hello", "world", "!"}));
    // The explicit length keeps the leading zero byte; without it the expected string would be
    // empty.
    EXPECT_EQ(Eval<std::string>("bytes"), std::string("\0\1\2", 3));
    EXPECT_EQ(Eval<std::string>("infoName"), "b.bin");
    EXPECT_EQ(Eval<int>("infoLength"), 3);
    EXPECT_TRUE(Eval<bool>("infoExists"));
    // Full paths come back sorted, so "bin" precedes "notes" whatever order the files were written
    // in.
    EXPECT_EQ(Eval<std::vector<std::string>>("files"),
              (std::vector<std::string>{dir / "data/save/bin/b.bin", dir / "data/save/notes/a.txt"}));
    EXPECT_EQ(Eval<std::vector<std::string>>("textFiles"), (std::vector<std::string>{dir / "data/save/notes/a.txt"}));
    // Entry names are relative to `save`. The archive goes to data/out, beside that folder, so it
    // cannot end up inside itself.
    EXPECT_EQ(citadel::testing::ListZip(dir / "data/out/save.zip"),
              (std::vector<std::string>{"bin/b.bin", "notes/a.txt"}));
    EXPECT_EQ(Eval<std::string>("copied"), "hello\nworld\n!");
    EXPECT_EQ(Eval<std::string>("copiedBytes"), std::string("\0\1\2", 3));
    EXPECT_TRUE(Eval<bool>("moved"));
    EXPECT_TRUE(Eval<bool>("gone"));
    EXPECT_TRUE(Eval<bool>("deleted"));
    // A missing file in a permitted folder gives nil and raises no error, unlike a refused path.
    EXPECT_TRUE(Eval<bool>("missing == nil"));
}

TEST_F(FileToolScriptTest, PathsOutsideTheClientsFoldersAreRefused) {
    dir.Write("outside/secret.txt", "key");
    dir.Write("content/stream/and/list.txt", "a;b");
    dir.Write("data/own.txt", "mine");
    const std::string readRefusal = "is outside the folders scripts may read";
    const std::string writeRefusal = "is outside the folders scripts may write";
    const std::string dotsRefusal = "refused: \"..\" segments";
    // Each pair holds a call and a part of the error it must raise. Copy, for one, checks its
    // source against the reading rule and its destination against the writing rule. A ".." segment
    // is refused by itself: the last case resolves to a file scripts may read, yet reports the
    // dots. The test makes no a.zip, so the write refusal there shows that the destination is
    // judged before the archive is opened.
    const std::pair<const char*, std::string> cases[] = {
        {"Core.FileTool.ReadAllText(OUTSIDE .. '/secret.txt')", readRefusal},
        {"Core.FileTool.ReadAllText('/etc/passwd')", readRefusal},
        {"Core.FileTool.ReadBytesFromFile(DATA .. '/../outside/secret.txt')", dotsRefusal},
        {"Core.FileTool.GetFileContent('file://' .. OUTSIDE .. '/secret.txt', 'none')", readRefusal},
        {"Core.FileTool.GetAllFilePaths({DATA, OUTSIDE})", readRefusal},
        {"Core.FileTool.WriteAllText(OUTSIDE .. '/new.txt', 'x')", writeRefusal},
        {"Core.FileTool.WriteAllText('../escape.txt', 'x')", dotsRefusal},
        {"Core.FileTool.DeleteFile(OUTSIDE .. '/secret.txt')", writeRefusal},
        {"Core.FileTool.Copy(OUTSIDE .. '/secret.txt', DATA .. '/stolen.txt')", readRefusal},
        {"Core.FileTool.Copy(DATA .. '/own.txt', OUTSIDE .. '/leaked.txt')", writeRefusal},
        {"Core.FileTool.Move(DATA .. '/own.txt', OUTSIDE .. '/moved.txt')", writeRefusal},
        {"Core.FileTool.ExtractZipToDirectory(DATA .. '/a.zip', OUTSIDE)", writeRefusal},
        {"Core.FileTool.CreateZipFromDirectory(OUTSIDE, DATA .. '/out.zip')", readRefusal},
        {"Core.FileTool.WriteAllText(DATA .. '/../content/stream/and/list.txt', 'x')", dotsRefusal},
    };
    for (const auto& [code, refusal] : cases) EXPECT_NE(ErrorOf(code).find(refusal), std::string::npos) << code;
    // An error alone would not prove the refusal came in time. The secret survives the delete, the
    // write and the copy leave no file behind, and own.txt is still where the move would have
    // taken it from.
    EXPECT_EQ(dir.Read("outside/secret.txt"), "key");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "outside/new.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "outside/leaked.txt"));
    EXPECT_EQ(dir.Read("data/own.txt"), "mine");

    // The package's content is readable, never writable.
    Run("list = Core.FileTool.ReadAllText([[" + (dir / "content/stream/and/list.txt") + "]])");
    EXPECT_EQ(Eval<std::string>("list"), "a;b");
    // The path has no ".." segment this time, so the refusal comes from the folder rule alone, for
    // the very file that was just read.
    EXPECT_NE(ErrorOf("Core.FileTool.WriteAllText([[" + (dir / "content/stream/and/list.txt") + "]], 'x')")
                  .find(writeRefusal),
              std::string::npos);
}

}  // namespace

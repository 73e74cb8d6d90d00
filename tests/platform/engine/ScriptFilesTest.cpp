// Which paths scripts may read and write: the client's data and cache
// folders for both, the read-only content folders for reading only.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/ScriptFiles.h"
#include "support/TempDir.h"

using namespace citadel::engine;

namespace {

// Builds a small tree for each test: data, cache and content as the engine's folders, and
// "outside" as a place scripts must not reach. The engine is reset before and after, so these
// folder settings do not carry over into other tests.
class ScriptFilesTest : public ::testing::Test {
protected:
    ScriptFilesTest() {
        ResetEngine();
        Application::SetPersistentFolder(dir / "data");
        Application::SetTemporaryCacheFolder(dir / "cache");
        Application::SetDataFolder(dir / "content");
        Application::SetStreamingFolder(dir / "content/stream");
        dir.Write("outside/secret.txt", "key");
        dir.Write("data/keep.txt", "x");
        // The link's own path lies inside the data folder, so comparing path text alone would
        // accept it. Only following the link shows that it leads outside.
        std::filesystem::create_directory_symlink(dir.path() / "outside", dir.path() / "data/link");
    }
    ~ScriptFilesTest() override { ResetEngine(); }

    // The path ScriptPath answers, or "refused".
    std::string Check(const std::string& path, ScriptAccess access) {
        // Turns both outcomes into a string so that one table can compare them. Only ScriptError
        // counts as a refusal; another exception would escape and fail the test.
        try {
            return ScriptPath(path, access);
        } catch (const citadel::ScriptError&) {
            return "refused";
        }
    }

    citadel::testing::TempDir dir;
};

TEST_F(ScriptFilesTest, ScriptsReachOnlyTheClientsFolders) {
    // A relative path is answered as an absolute one below the data folder, with links resolved.
    // The temporary folder may itself be reached through a link, so the expected value starts from
    // its resolved form. Accepted absolute paths are expected back as they were given.
    const std::string root = std::filesystem::weakly_canonical(dir.path()).string();
    struct Case {
        std::string path;
        ScriptAccess access;
        std::string expected;  // "refused", or the path answered
    };
    const std::string data = dir / "data";
    // The same stream file appears twice, readable but not writable. The case with a zero byte
    // passes the length 4 explicitly, because a string built from the literal alone would end at
    // "/a" and look like a valid path.
    const Case cases[] = {
        {data + "/a/b.txt", ScriptAccess::Write, data + "/a/b.txt"},
        {dir / "cache/tmp.bin", ScriptAccess::Write, dir / "cache/tmp.bin"},
        {data, ScriptAccess::Write, data},
        {data + "/dir/", ScriptAccess::Write, data + "/dir/"},  // a trailing "/" is kept
        {"notes/today.txt", ScriptAccess::Write, root + "/data/notes/today.txt"},
        {dir / "content/stream/and/x.respak", ScriptAccess::Read, dir / "content/stream/and/x.respak"},
        {dir / "content/stream/and/x.respak", ScriptAccess::Write, "refused"},
        {dir / "content/Res/Lua/main.lua", ScriptAccess::Read, dir / "content/Res/Lua/main.lua"},
        {"/etc/passwd", ScriptAccess::Read, "refused"},
        {dir / "outside/secret.txt", ScriptAccess::Read, "refused"},
        {data + "/../outside/secret.txt", ScriptAccess::Read, "refused"},
        {"../outside/secret.txt", ScriptAccess::Read, "refused"},
        {data + "/link/secret.txt", ScriptAccess::Read, "refused"},  // a link leaving the folder
        {data + "/a\\b", ScriptAccess::Write, "refused"},
        {data + std::string("/a\0b", 4), ScriptAccess::Write, "refused"},
        {dir / "data-other/x", ScriptAccess::Write, "refused"},  // a sibling sharing the prefix
    };
    // The path and the kind of access are printed on failure, since several cases share the same
    // expected "refused".
    for (const Case& c : cases)
        EXPECT_EQ(Check(c.path, c.access), c.expected)
            << c.path << (c.access == ScriptAccess::Read ? " (read)" : " (write)");
}

TEST_F(ScriptFilesTest, TheRefusalNamesThePathAndTheFolders) {
    // The whole message is compared, because it has to tell a script's author both the path and
    // the folders allowed. For writing, it names only the data and cache folders.
    try {
        ScriptPath("/etc/passwd", ScriptAccess::Write);
        FAIL() << "not refused";
    } catch (const citadel::ScriptError& e) {
        EXPECT_STREQ(e.what(),
                     "file path \"/etc/passwd\" is outside the folders scripts may write "
                     "(the client's data and cache folders)");
    }
}

}  // namespace

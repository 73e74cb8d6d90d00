/*
 * Runs the citadel-pack program through the shell and checks what its package, keygen, stringkey
 * and scramble commands leave behind. Each test fills its own temporary folder, runs the program
 * by way of Pack, then looks at the exit status, the files written and the captured output. All
 * runs in one folder share output.txt and each replaces it, so a test has to read the output
 * before it runs the program again.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using citadel::testing::TempDir;

// Runs citadel-pack with `arguments`; its output lands in `dir`/output.txt.
int Pack(const TempDir& dir, const std::string& arguments) {
    // The file redirection has to come before 2>&1, so that error messages land in the file too.
    // The result is the raw wait status, not the exit code: success is 0, but exit code 2 arrives
    // as 512 on Linux, so callers that want the code must use WEXITSTATUS.
    const std::string command = std::string(CITADEL_PACK_EXE) + " " + arguments + " > '" + (dir / "output.txt") + "' 2>&1";
    return std::system(command.c_str());
}

// Single quotes keep the shell from splitting or expanding the path. The path must not contain a
// single quote itself.
std::string Q(const std::string& path) { return "'" + path + "'"; }

TEST(ContentCommands, PackageWritesEncryptedCopiesStringKeysAndTheServerTreeWithProgress) {
    TempDir dir;
    dir.Write("content/Lua/Launch/Launch.lua", "function GameStart() end");
    dir.Write("content/UI/Main/Main.prefab", R"({"prefab": 1, "root": {"name": "Main"}})");
    dir.Write("keys.txt", "80=LoadEncString\n");
    ASSERT_EQ(Pack(dir, "package " + Q(dir / "content") + " " + Q(dir / "pkg") + " --server " + Q(dir / "srv") +
                            " --version 3 --encrypt --change-name --string-keys " + Q(dir / "keys.txt")),
              0)
        << dir.Read("output.txt");
    // With --change-name the client's copy ends in .autorotation, while the server tree keeps
    // .respak. The folder b_3 takes its number from --version 3.
    EXPECT_TRUE(fs::exists(dir.path() / "pkg/and/lua/launch.autorotation"));
    EXPECT_TRUE(fs::exists(dir.path() / "pkg/StringKey.txt"));
    EXPECT_TRUE(fs::exists(dir.path() / "srv/b_3/ui/main.respak"));
    // rfind with start 0 can match only at the very beginning, so a result of 0 means "starts
    // with".
    EXPECT_EQ(dir.Read("srv/bundle_versions.txt").rfind("__Version:3\n", 0), 0u);
    // The content makes two bundles, lua/launch and ui/main, hence a total of 2 with ui/main as
    // the second.
    EXPECT_NE(dir.Read("output.txt").find("[2/2] bundle ui/main"), std::string::npos);
}

TEST(ContentCommands, KeygenAndSignWriteAManifestAndASignatureThatOpensslAccepts) {
    TempDir dir;
    dir.Write("content/UI/Main/Main.prefab", R"({"prefab": 1, "root": {"name": "Main"}})");
    ASSERT_EQ(Pack(dir, "keygen " + Q(dir / "key.pem")), 0) << dir.Read("output.txt");
    EXPECT_NE(dir.Read("output.txt").find("content_public_key = "), std::string::npos);
    // The mask leaves out the set-id and sticky bits. What remains must be exactly 0600, so that
    // no other user can read the private key.
    EXPECT_EQ(fs::status(dir.path() / "key.pem").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(Pack(dir, "keygen " + Q(dir / "key.pem")), 0) << "an existing key is never overwritten";
    ASSERT_EQ(Pack(dir, "package " + Q(dir / "content") + " " + Q(dir / "pkg") + " --server " + Q(dir / "srv") +
                            " --sign " + Q(dir / "key.pem")),
              0)
        << dir.Read("output.txt");
    // No --version was given, so this also pins the default of 1, both in the head line and in the
    // bundle's own entry.
    EXPECT_EQ(dir.Read("srv/bundle_versions.txt.sha256").rfind("__Version:1\nui/main:1:", 0), 0u);
    // The signed message, rebuilt with the system's tools, verifies with the
    // public half of the key.
    const std::string srv = Q(dir / "srv");
    // The message has three lines: a fixed tag, the SHA-256 of the list and the SHA-256 of the
    // manifest. cut drops the file name that sha256sum prints after the hash. The backslashes are
    // doubled so that the shell's printf, not C++, turns them into line breaks. -rawin hands
    // openssl the message itself, since Ed25519 does not sign a digest made beforehand. The steps
    // are joined by &&, so one failed step fails the whole check.
    const std::string check =
        "cd " + srv + " && printf 'citadel-content-v1\\n%s\\n%s\\n' "
        "$(sha256sum bundle_versions.txt | cut -d' ' -f1) $(sha256sum bundle_versions.txt.sha256 | cut -d' ' -f1) > msg"
        " && base64 -d bundle_versions.txt.sig > sig.bin && openssl pkey -in " + Q(dir / "key.pem") +
        " -pubout -out pub.pem && openssl pkeyutl -verify -pubin -inkey pub.pem -rawin -in msg -sigfile sig.bin";
    // Skipping leaves the test at once, so this stands after the checks that do not need openssl.
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl is not installed";
    // The parentheses make the redirection cover the whole chain and not just its last command.
    EXPECT_EQ(std::system(("(" + check + ") >/dev/null 2>&1").c_str()), 0);
}

TEST(ContentCommands, BadInputIsAClearErrorAndANonZeroExit) {
    TempDir dir;
    dir.Write("content/Lua/Launch/Launch.lua", "x");
    dir.Write("bad-keys.txt", "no number here\n");
    const std::string content = Q(dir / "content") + " " + Q(dir / "pkg");
    // Each case pairs the arguments with a piece of text its error must contain. The --sign case
    // without --server names a key file that does not exist, yet expects the complaint about
    // --server, so that check must come before the key is read.
    const std::pair<std::string, std::string> cases[] = {
        {"package " + Q(dir / "absent") + " " + Q(dir / "pkg"), "not a folder"},
        {"package " + content + " --version abc", "--version"},
        {"package " + content + " --version 0", "--version"},
        {"package " + content + " --settings " + Q(dir / "absent.ini"), "build settings"},
        {"package " + content + " --sign " + Q(dir / "absent.pem"), "--sign needs --server"},
        {"package " + content + " --server " + Q(dir / "srv") + " --sign " + Q(dir / "bad-keys.txt"), "Ed25519"},
        {"stringkey " + Q(dir / "bad-keys.txt") + " " + Q(dir / "StringKey.txt"), "line 1"},
        {"scramble " + Q(dir / "absent"), "not a folder"},
        {"scramble " + Q(dir / "content") + " --xor --random-key", "--key-out"},
    };
    for (const auto& [arguments, message] : cases) {
        EXPECT_NE(Pack(dir, arguments), 0) << arguments;
        const std::string output = dir.Read("output.txt");
        EXPECT_NE(output.find("citadel-pack: "), std::string::npos) << arguments;
        EXPECT_NE(output.find(message), std::string::npos) << arguments << "\n" << output;
    }
    // The refused stringkey run must not leave an output file behind.
    EXPECT_FALSE(fs::exists(dir.path() / "StringKey.txt"));
    // 4294967296 is 2^32, one more than 32 bits can hold, and must be refused rather than wrap
    // round to 0. Here the exact exit code matters, so the wait status is unpacked.
    for (const char* version : {"0", "abc", "4294967296", "-1"})
        EXPECT_EQ(WEXITSTATUS(Pack(dir, "package " + content + " --version " + version)), 2) << version;
}

TEST(ContentCommands, ScrambleWithAFreshKeyKeepsTheKeyInItsFileOnly) {
    TempDir dir;
    dir.Write("files/ui/main/bg.png", "png bytes");
    ASSERT_EQ(Pack(dir, "scramble " + Q(dir / "files") + " --change-name --xor --change-size --random-key --key-out " +
                            Q(dir / "key.ini") + " --names-out " + Q(dir / "names.txt")),
              0)
        << dir.Read("output.txt");
    const std::string keyLine = dir.Read("key.ini");
    // The prefix is 12 characters, the key 6 and the line break 1, so the file holds 19. This is
    // an ASSERT because the next check cuts the key out at offset 12.
    ASSERT_EQ(keyLine.size(), std::string("xxtea_key = ").size() + 6 + 1);
    EXPECT_EQ(dir.Read("output.txt").find(keyLine.substr(12, 6)), std::string::npos);
    // The path below the folder is flattened with underscores: ui/main/bg.png becomes
    // ui_main_bg.png.
    EXPECT_NE(dir.Read("output.txt").find("[1/1] ui_main_bg.png"), std::string::npos);
    const std::string names = dir.Read("names.txt");
    ASSERT_EQ(names.rfind("ui_main_bg.png:", 0), 0u) << names;
    // Everything after the first colon is taken as the new name. That works because one file gives
    // one entry, and it needs the list to end without a line break.
    const std::string newName = names.substr(names.find(':') + 1);
    EXPECT_TRUE(fs::exists(dir.path() / "files" / newName));
    // The renamed file sits directly in the top folder, and the emptied source folders must be
    // gone.
    EXPECT_FALSE(fs::exists(dir.path() / "files/ui"));
}

}  // namespace

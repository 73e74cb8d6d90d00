// "citadel fetch" as an operator runs it, against nginx on 127.0.0.1.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "RunCitadel.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"

namespace citadel::testing {
namespace {

namespace fs = std::filesystem;

// A linear congruential generator in wrapping 32-bit arithmetic: the same size and seed give the
// same bytes, so tests rebuild the expected content instead of keeping it. The top byte is taken
// because the low bits of such a generator repeat after short periods. With seed 0, x starts at 1
// and the first byte is 60.
std::string Content(std::size_t bytes, unsigned seed) {
    std::string s(bytes, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// A file that can't be opened gives an empty string, which then fails the comparison with the
// expected content.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FetchCommandTest : public ::testing::Test {
protected:
    // Skipping here also skips the test's body, so no test sees a null server.
    void SetUp() override {
        if (!NginxServer::Available()) GTEST_SKIP() << "nginx is not installed (scripts/install-deps.sh)";
        server = std::make_unique<NginxServer>(site.path());
        ASSERT_TRUE(server->Running()) << server->Error();
    }

    TempDir site;
    TempDir local;
    // Declared after the folders, so it is destroyed before the site it serves is.
    std::unique_ptr<NginxServer> server;
};

TEST_F(FetchCommandTest, HelpNamesTheListAndTheOptions) {
    const Outcome o = RunCitadel("fetch --help");
    EXPECT_EQ(o.exitCode, 0) << o.output;
    for (const char* word : {"list", "--out", "--parallel", "--connections"}) EXPECT_NE(o.output.find(word), std::string::npos) << word;
}

TEST_F(FetchCommandTest, FetchesEveryListedFileAndNamesTheMissingOneWithANonZeroExit) {
    std::string list;
    // Size and seed both change with i, so swapped or truncated files are noticed: f3 has 22931
    // bytes, f11 has 30747.
    for (int i = 0; i < 12; ++i) {
        site.Write("files/f" + std::to_string(i), Content(20000 + static_cast<std::size_t>(i) * 977, i));
        list += server->Url("files/f" + std::to_string(i)) + "\n";
    }
    // The missing file stands before the last entry, so the run has to carry on after a failure.
    list += server->Url("files/missing") + "\n";
    // A path after the address overrides --out, and its folder doesn't exist yet. The same file is
    // also fetched under its own name.
    list += server->Url("files/f3") + " " + (local / "renamed/three") + "\n";
    const std::string listFile = local.Write("list.txt", list);

    const Outcome o = RunCitadel("fetch " + Quote(listFile) + " --out " + Quote(local / "out") + " --parallel 4");
    EXPECT_EQ(o.exitCode, 1) << o.output;
    EXPECT_NE(o.output.find(server->Url("files/missing")), std::string::npos) << o.output;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(ReadFile(local / ("out/f" + std::to_string(i))), Content(20000 + static_cast<std::size_t>(i) * 977, i)) << i;
    EXPECT_EQ(ReadFile(local / "renamed/three"), Content(20000 + 3 * 977, 3));
    // The address prefix matches f0 to f11 but not "missing".
    EXPECT_EQ(o.output.find("failed: " + server->Url("files/f")), std::string::npos) << "only the missing file failed";
}

TEST_F(FetchCommandTest, AKilledRunResumesWhereItStopped) {
    const std::string big = Content(std::size_t{8} << 20, 99);
    site.Write("big.bin", big);
    const std::string listFile = local.Write("list.txt", server->Url("big.bin") + "\n");
    const std::string target = local / "out/big.bin";

    // A slow first run, killed once it has saved some progress.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Started directly, without a shell, so that the signal hits the program itself. The rate
        // limit keeps the 8 MiB download busy long enough to be interrupted.
        execl(CITADEL_EXE, CITADEL_EXE, "fetch", listFile.c_str(), "--out", (local / "out").c_str(), "--max-rate",
              "1000000", static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit leaves without running the test program's exit
        // handlers in the child.
        _exit(127);
    }
    const std::string parts = target + ".parts";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Existence is tested first because file_size throws for a missing file.
    while (std::chrono::steady_clock::now() < deadline &&
           !(fs::exists(parts) && fs::exists(target) && fs::file_size(target) > 0 && fs::file_size(parts) > 0))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // SIGKILL can't be caught, so the next run has only what was already on disk.
    kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure the first process is gone before the second touches the same files.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the first run ended before it was killed";
    ASSERT_TRUE(fs::exists(parts)) << "the killed run left its progress";

    const Outcome o = RunCitadel("fetch " + Quote(listFile) + " --out " + Quote(local / "out"));
    EXPECT_EQ(o.exitCode, 0) << o.output;
    // Compared with == so that a failure doesn't print megabytes of bytes.
    EXPECT_TRUE(ReadFile(target) == big) << "the resumed file is whole and unchanged";
    EXPECT_FALSE(fs::exists(parts));
}

}  // namespace
}  // namespace citadel::testing

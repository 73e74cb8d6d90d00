// The installed "citadel" is a small front: it runs "fetch" itself and
// hands every other command line to citadel-client beside it. Callers must
// not see the difference, and the front must stay small.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RunCitadel.h"
#include "support/TempDir.h"

namespace citadel::testing {
namespace {

namespace fs = std::filesystem;

TEST(FrontTest, TopLevelHelpListsEveryCommandOfTheClient) {
    const Outcome o = RunCitadel("--help");
    EXPECT_EQ(o.exitCode, 0) << o.output;
    for (const char* command : {"run", "map", "avatar", "fetch"})
        EXPECT_NE(o.output.find("  " + std::string(command) + " "), std::string::npos) << command << "\n" << o.output;
}

TEST(FrontTest, AClientCommandGetsItsArgumentsAndItsExitCodeAndOutputComeBack) {
    TempDir dir;
    const std::string config = dir.Write("config.json", R"({"noSuchField": 1})");
    const Outcome o = RunCitadel("run --config " + Quote(config) + " --data " + Quote(dir / "data"));
    EXPECT_EQ(o.exitCode, 2) << o.output;
    EXPECT_NE(o.output.find("citadel run: configuration \"" + config + "\": unknown field \"noSuchField\""),
              std::string::npos)
        << o.output;
}

TEST(FrontTest, AMissingClientIsNamedWithExitCode127WhileFetchStillWorks) {
    TempDir dir;
    const fs::path lone = dir.path() / "citadel";
    fs::copy_file(CITADEL_EXE, lone);
    const Outcome o = RunProgram(lone.string(), "run --frames 1");
    EXPECT_EQ(o.exitCode, 127) << o.output;
    EXPECT_NE(o.output.find("citadel: cannot start the client " + (dir / "citadel-client")), std::string::npos)
        << o.output;

    const Outcome help = RunProgram(lone.string(), "fetch --help");
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_NE(help.output.find("--parallel"), std::string::npos) << help.output;
}

// The shared libraries the loader maps for `file`, by name ("libc.so.6").
std::set<std::string> LoadedLibraries(const std::string& file) {
    std::set<std::string> names;
    std::istringstream lines(RunProgram("ldd", Quote(file)).output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        if (words >> name) names.insert(fs::path(name).filename().string());
    }
    return names;
}

std::string PathOfLibrary(const std::string& file, const std::string& prefix) {
    std::istringstream lines(RunProgram("ldd", Quote(file)).output);
    for (std::string line; std::getline(lines, line);) {
        const auto arrow = line.find(" => ");
        if (line.find(prefix) == std::string::npos || arrow == std::string::npos) continue;
        std::istringstream words(line.substr(arrow + 4));
        std::string path;
        if (words >> path) return path;
    }
    return {};
}

// What start-up costs is mostly the number of libraries mapped: the front
// maps the HTTP library's and the C++ runtime's, nothing of the client.
TEST(FrontTest, TheFrontLoadsOnlyTheHttpLibraryAndTheLanguageRuntime) {
    const std::string curl = PathOfLibrary(CITADEL_EXE, "libcurl");
    ASSERT_FALSE(curl.empty()) << RunProgram("ldd", CITADEL_EXE).output;
    std::set<std::string> allowed = LoadedLibraries(curl);
    allowed.insert(fs::path(curl).filename().string());
    const std::vector<std::string> runtime = {"libstdc++", "libgcc_s", "libm.", "libc.", "ld-linux",
                                              "linux-vdso", "libasan", "libubsan"};
    for (const auto& name : LoadedLibraries(CITADEL_EXE)) {
        const bool isRuntime = std::any_of(runtime.begin(), runtime.end(),
                                           [&](const std::string& prefix) { return name.rfind(prefix, 0) == 0; });
        EXPECT_TRUE(isRuntime || allowed.count(name) > 0) << "the front maps " << name;
    }
}

}  // namespace
}  // namespace citadel::testing

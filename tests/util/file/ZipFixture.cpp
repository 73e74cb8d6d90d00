/*
 * Builds and lists zip archives by running zip, zipnote and unzip through the shell. MakeZip
 * stages the files and links in a scratch folder, zips them from inside it, rewrites entry names
 * where asked and removes the folder again.
 */
#include "ZipFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

namespace citadel::testing {

namespace {

// Single quotes switch off the shell's special characters. An inner quote closes the string, adds
// an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}

// Returns what the command prints to standard output, or an empty string if it cannot be started.
// Its exit status is dropped.
std::string Capture(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return {};
    std::string out;
    std::array<char, 4096> buffer{};
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), got);
    return out;
}

}  // namespace

int Run(const std::string& command) { return std::system(command.c_str()); }

std::string MakeZip(const TempDir& dir, const std::string& name, const ZipContents& contents) {
    namespace fs = std::filesystem;
    const std::string stage = dir / ("stage-" + name);
    fs::create_directories(stage);
    std::string names;
    for (const auto& [rel, content] : contents.files) {
        dir.Write("stage-" + name + "/" + rel, content);
        names += " " + Quote(rel);
    }
    for (const auto& [rel, target] : contents.links) {
        fs::create_symlink(target, fs::path(stage) / rel);
        names += " " + Quote(rel);
    }
    const std::string archive = dir / name;
    // Changing into the folder first makes the stored names relative, and --symlinks stores links
    // as links instead of the files they point to.
    const std::string zip = "cd " + Quote(stage) + " && zip -q --symlinks " + Quote(archive) + names;
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(Run(zip), 0) << zip;
    if (!contents.renames.empty()) {
        // zipnote lists every entry with its comment block; a "@=" line after
        // an entry's name renames it when the list is written back.
        std::istringstream listing(Capture("zipnote " + Quote(archive)));
        std::ostringstream script;
        for (std::string line; std::getline(listing, line);) {
            script << line << "\n";
            for (const auto& [from, to] : contents.renames)
                if (line == "@ " + from) script << "@=" << to << "\n";
        }
        const std::string notes = dir.Write("notes-" + name, script.str());
        EXPECT_EQ(Run("zipnote -w " + Quote(archive) + " < " + Quote(notes)), 0);
    }
    fs::remove_all(stage);
    return archive;
}

std::vector<std::string> ListZip(const std::string& archive) {
    std::vector<std::string> names;
    std::istringstream lines(Capture("unzip -Z1 " + Quote(archive)));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

}  // namespace citadel::testing

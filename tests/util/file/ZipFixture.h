// Zip archives made by the real zip tools for the file tool's tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace citadel::testing {

struct ZipContents {
    // Files staged in a scratch folder (relative name, content), zipped from
    // inside it.
    std::vector<std::pair<std::string, std::string>> files;
    // Symbolic links staged beside them (name, link target), stored as links.
    std::vector<std::pair<std::string, std::string>> links;
    // Entries renamed after zipping (stored name, new name), for names the
    // zip tool would not store from a file system.
    std::vector<std::pair<std::string, std::string>> renames;
};

// Builds `name` inside `dir` with zip (and zipnote for renames); returns its
// path. Fails the current test when a tool fails.
std::string MakeZip(const TempDir& dir, const std::string& name, const ZipContents& contents);

// Runs a shell command; its exit status.
int Run(const std::string& command);

// Entry names of a zip as the unzip tool lists them.
std::vector<std::string> ListZip(const std::string& archive);

}  // namespace citadel::testing

/*
 * Creates a randomly named folder and reads and writes whole files beneath it in binary mode,
 * until the destructor deletes the tree.
 */
#include "support/TempDir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace citadel::testing {

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("citadel-test-" + std::to_string(rd()));
        std::error_code ec;
        // True only when this call made the folder; an existing name gives false, and another
        // random number is tried.
        if (std::filesystem::create_directory(candidate, ec)) {
            _path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(_path, ec);
}

std::string TempDir::Write(const std::string& rel, const std::string& content) const {
    const auto full = _path / rel;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << content;
    return full.string();
}

std::string TempDir::Read(const std::string& rel) const {
    std::ifstream in(_path / rel, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace citadel::testing

/*
 * Tracks in one process-wide set which target files are being written, and keeps the sidecar that
 * tells a later resume which version a partial file holds. A download claims its path before
 * writing and must release it afterwards, or later claims on it fail until the process ends. The
 * mutex covers the set alone, not the sidecar files.
 */
#include "download/detail/FileClaims.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

namespace GameFramework::detail {
namespace {

namespace fs = std::filesystem;

std::mutex gMutex;
std::set<std::string> gClaimed;

// Absolute and normalised without resolving links, so "a/../b.bin" and "b.bin" share one claim.
std::string Key(const std::string& path) {
    std::error_code ec;
    auto absolute = fs::absolute(path, ec);
    return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

std::string ValidatorPath(const std::string& path) { return path + ".validator"; }

}  // namespace

bool ClaimFile(const std::string& path) {
    std::lock_guard lock(gMutex);
    return gClaimed.insert(Key(path)).second;
}

void ReleaseFile(const std::string& path) {
    std::lock_guard lock(gMutex);
    gClaimed.erase(Key(path));
}

std::string ReadValidator(const std::string& path) {
    std::ifstream in(ValidatorPath(path), std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    // Validators are short header values; anything else is not ours.
    if (line.size() > 256 || line.find_first_of("\r\n") != std::string::npos) return {};
    return line;
}

void WriteValidator(const std::string& path, const std::string& validator) {
    // An unusable validator also deletes the saved one, which would describe an older version.
    if (validator.empty() || validator.size() > 256) {
        RemoveValidator(path);
        return;
    }
    std::ofstream out(ValidatorPath(path), std::ios::binary | std::ios::trunc);
    out << validator << "\n";
}

void RemoveValidator(const std::string& path) {
    std::error_code ec;
    fs::remove(ValidatorPath(path), ec);
}

void RemovePartialDownload(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    RemoveValidator(path);
}

}  // namespace GameFramework::detail

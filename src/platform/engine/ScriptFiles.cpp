#include "platform/engine/ScriptFiles.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/SafePath.h"
#include "platform/engine/ScriptError.h"

namespace citadel::engine {

namespace {

namespace fs = std::filesystem;

// The absolute form with every existing link resolved; empty when the
// path cannot be resolved.
std::string Resolved(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) return {};
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? std::string() : resolved.lexically_normal().string();
}

std::vector<std::string> Roots(ScriptAccess access) {
    std::vector<std::string> roots{Application::persistentFolder(), Application::temporaryCacheFolder()};
    if (access == ScriptAccess::Read) {
        roots.push_back(Application::dataFolder());
        roots.push_back(Application::streamingFolder());
    }
    return roots;
}

// `path` made absolute (a relative one inside the persistent data folder),
// its text otherwise kept (a trailing "/" can matter to the caller), or
// nullopt when it holds a "..", a backslash or a NUL byte.
std::optional<std::string> Candidate(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    if (!NormalizeRelative(absolute ? path.substr(1) : path)) return std::nullopt;
    if (absolute) return std::string(path);
    const std::string home = Resolved(Application::persistentFolder());
    if (home.empty()) return std::nullopt;
    return path.empty() ? home : home + "/" + std::string(path);
}

}  // namespace

std::string ScriptPath(std::string_view path, ScriptAccess access) {
    const auto candidate = Candidate(path);
    if (!candidate)
        throw ScriptError("file path \"" + std::string(path) +
                          "\" refused: \"..\" segments, backslashes and NUL bytes are not allowed");
    const std::string resolved = Resolved(*candidate);
    for (const std::string& root : Roots(access)) {
        if (root.empty()) continue;
        const std::string resolvedRoot = Resolved(root);
        if (!resolvedRoot.empty() && !resolved.empty() && IsUnder(resolvedRoot, resolved)) return *candidate;
    }
    throw ScriptError("file path \"" + std::string(path) + "\" is outside the folders scripts may " +
                      (access == ScriptAccess::Write ? "write (the client's data and cache folders)"
                                                     : "read (the client's data, cache and content folders)"));
}

}  // namespace citadel::engine

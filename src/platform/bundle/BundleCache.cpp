/*
 * Turns a bundle path, a version hash and a file name into one location below the cache root, and
 * checks, fills and prunes the folders there. Paths pass through SafeBundleFolder before the disk
 * is touched, so a refused path or an unset root ends each operation early. The root is shared
 * process-wide state and has to be set first.
 */
#include "platform/bundle/BundleCache.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "platform/engine/SafePath.h"

namespace citadel::bundle {

namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use, so it is ready even for callers that run during
// static initialisation.
std::string& RootStorage() {
    static std::string root;
    return root;
}

// The bundle path itself must already be normal: "a/./b" or "a//b" would
// name a second folder for the same bundle.
std::optional<std::string> SafeBundleFolder(std::string_view bundlePath) {
    const auto& root = RootStorage();
    if (root.empty()) return std::nullopt;
    const auto normal = engine::NormalizeRelative(bundlePath);
    if (!normal || normal->empty() || *normal != bundlePath) return std::nullopt;
    return root + *normal;
}

// The name must be a single path component. A NUL is refused because system calls would end the
// path there and reach a different file.
bool IsSafeFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

std::string Hash128::ToString() const {
    // Each word is padded to eight digits, so the words 1, 2, 3, 255 give
    // "000000010000000200000003000000ff".
    return fmt::format("{:08x}{:08x}{:08x}{:08x}", words[0], words[1], words[2], words[3]);
}

// Upper-case digits are refused, so each hash has exactly one text and therefore one folder name.
std::optional<Hash128> Hash128::Parse(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    Hash128 hash;
    for (std::size_t w = 0; w < 4; ++w) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            const char c = text[w * 8 + i];
            std::uint32_t digit = 0;
            if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
            else return std::nullopt;
            // Each digit shifts the earlier ones up four bits: "1f" at the end of a word gives 1,
            // then 1 * 16 + 15 = 31.
            value = (value << 4) | digit;
        }
        hash.words[w] = value;
    }
    return hash;
}

void BundleCache::SetRoot(std::string root) {
    // SafeBundleFolder appends the bundle path directly, so "/cache" has to become "/cache/".
    if (!root.empty() && root.back() != '/') root.push_back('/');
    RootStorage() = std::move(root);
}

const std::string& BundleCache::Root() { return RootStorage(); }

std::optional<std::string> BundleCache::FilePath(std::string_view bundlePath, const Hash128& hash,
                                                 std::string_view fileName) {
    const auto folder = SafeBundleFolder(bundlePath);
    if (!folder || !IsSafeFileName(fileName)) return std::nullopt;
    return fmt::format("{0}/{1}/{2}", *folder, hash.ToString(), fileName);
}

bool BundleCache::IsVersionCached(std::string_view bundlePath, const Hash128& hash, std::string_view fileName) {
    const auto file = FilePath(bundlePath, hash, fileName);
    std::error_code ec;
    return file && fs::is_regular_file(*file, ec);
}

bool BundleCache::Store(std::string_view bundlePath, const Hash128& hash, const std::string& sourceFile,
                        std::string_view fileName) {
    const auto file = FilePath(bundlePath, hash, fileName);
    if (!file) return false;
    std::error_code ec;
    fs::create_directories(fs::path(*file).parent_path(), ec);
    if (ec) return false;
    // A rename replaces an existing file in one step, but it fails when the source lies on another
    // file system.
    fs::rename(sourceFile, *file, ec);
    return !ec;
}

bool BundleCache::ClearOtherCachedVersions(std::string_view bundlePath, const Hash128& keep) {
    const auto folder = SafeBundleFolder(bundlePath);
    if (!folder) return false;
    std::error_code ec;
    // With no folder there is nothing to remove, which counts as success.
    if (!fs::is_directory(*folder, ec)) return true;
    bool ok = true;
    const auto keepText = keep.ToString();
    for (const auto& child : fs::directory_iterator(*folder, ec)) {
        const auto name = child.path().filename().string();
        // Only version folders: a nested bundle ("ui" beside "ui/main") has a
        // folder here too.
        if (!Hash128::Parse(name) || name == keepText || !child.is_directory(ec)) continue;
        // Each removal has its own error code: a failure turns the result false, but the remaining
        // versions are still tried.
        std::error_code removeError;
        fs::remove_all(child.path(), removeError);
        ok = ok && !removeError;
    }
    return ok && !ec;
}

}  // namespace citadel::bundle

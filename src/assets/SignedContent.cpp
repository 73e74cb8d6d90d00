#include "assets/SignedContent.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <map>
#include <string_view>

#include "assets/BundleCatalogue.h"
#include "crypto/ContentSignature.h"
#include "diagnostics/Logger.h"
#include "platform/engine/BuildSettings.h"
#include "platform/engine/RegularFile.h"
#include "util/file/FileTool.h"

namespace GameFramework {
namespace {

using citadel::crypto::ContentManifest;
using citadel::crypto::Sha256Digest;

constexpr const char* kKeySetting = "content_public_key";

// Digests already taken, by file; a bundle opened again is not hashed again.
// A digest stands for the file while it is the same file (device and inode:
// a copy renamed over it is another file) with the same size, modification
// and change times. File times move in coarse ticks, so a file changed
// shortly before it was hashed could change again within the same tick
// unseen: such a digest is used once and not kept.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t mtimeNs = -1;
    std::int64_t ctimeNs = -1;
    bool operator==(const FileStamp&) const = default;
};

struct Taken {
    FileStamp stamp;
    Sha256Digest digest{};
};

constexpr std::int64_t kSettledNs = 2'000'000'000;

struct State {
    std::optional<ContentManifest> pending;  // read with the last catalogue
    std::optional<ContentManifest> accepted;
    std::map<std::string, Taken> taken;
};

State& S() {
    static State state;
    return state;
}

std::string PublicKey() { return citadel::engine::BuildSettings::Get(kKeySetting); }

std::int64_t Nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::optional<FileStamp> StampOf(const std::string& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::int64_t>(info.st_size), Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
}

// Whether the file was last changed long enough before `now` that a change
// after hashing cannot share its time stamps.
bool Settled(const FileStamp& stamp, std::int64_t nowNs) {
    return nowNs - std::max(stamp.mtimeNs, stamp.ctimeNs) >= kSettledNs;
}

std::int64_t WallClockNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

std::optional<Sha256Digest> DigestOf(const std::string& file, std::string& why) {
    const auto stamp = StampOf(file);
    if (!stamp) {
        why = "cannot read " + file;
        return std::nullopt;
    }
    auto& memo = S().taken;
    if (const auto it = memo.find(file); it != memo.end() && it->second.stamp == *stamp) return it->second.digest;
    memo.erase(file);
    const std::int64_t hashedAt = WallClockNs();
    const auto digest = citadel::crypto::Sha256OfFile(file, &why);
    if (!digest) return std::nullopt;
    // Kept only when the file is unchanged over the hashing and old enough.
    if (StampOf(file) == stamp && Settled(*stamp, hashedAt)) memo[file] = Taken{*stamp, *digest};
    return digest;
}

// A catalogue or its manifest or signature: a regular file under the
// catalogue size limit (a FIFO or device would block the read for ever),
// its UTF-8 byte-order mark dropped.
std::optional<std::string> ReadCatalogueFile(const std::string& path, std::string& why) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    std::string reason;
    auto text = citadel::engine::ReadRegularFile(path, citadel::engine::kMaxCatalogueFileBytes, &reason);
    if (!text) {
        why = "cannot read " + path + ": " + reason;
        return std::nullopt;
    }
    if (std::string_view(*text).starts_with(kBom)) text->erase(0, kBom.size());
    return text;
}

}  // namespace

bool SignedContent::Enabled() { return !PublicKey().empty(); }

void SignedContent::LogState() {
    if (Enabled()) {
        Logger::Log("content signing: on; catalogues and downloaded bundles are verified with the configured key");
    } else {
        Logger::Log("content signing: off; content is unsigned (no content_public_key in the build settings)");
    }
}

std::optional<std::vector<std::string>> SignedContent::ReadCatalogue(const std::string& path, std::string& why) {
    const auto text = ReadCatalogueFile(path, why);
    if (!text) return std::nullopt;
    if (!Enabled()) return Core::FileTool::SplitLines(*text);
    std::string unused;
    const auto manifest = ReadCatalogueFile(path + citadel::crypto::MANIFEST_SUFFIX, unused);
    const auto signature = ReadCatalogueFile(path + citadel::crypto::SIGNATURE_SUFFIX, unused);
    if (!manifest || !signature) {
        why = "the catalogue " + path + " has no manifest or signature beside it";
        return std::nullopt;
    }
    std::string error;
    if (!citadel::crypto::VerifyContentSignature(PublicKey(), citadel::crypto::SignedMessage(*text, *manifest),
                                                 *signature, &error)) {
        why = "the catalogue " + path + " is refused: " + error;
        return std::nullopt;
    }
    auto parsed = citadel::crypto::ParseManifest(*manifest, &error);
    if (!parsed) {
        why = "the manifest of " + path + " is refused: " + error;
        return std::nullopt;
    }
    S().pending = std::move(parsed);
    return Core::FileTool::SplitLines(*text);
}

bool SignedContent::Accept(const ParsedCatalogue& catalogue, std::string& why) {
    if (!Enabled()) return true;
    auto& s = S();
    if (!s.pending) {
        why = "no verified manifest";
        return false;
    }
    for (const auto& line : catalogue.lines) {
        if (line.path == "__Version") {
            if (line.version != s.pending->version) {
                why = "the manifest is of version " + std::to_string(s.pending->version);
                return false;
            }
            continue;
        }
        const auto it = s.pending->bundles.find(line.path);
        if (it == s.pending->bundles.end() || it->second.version != line.version) {
            why = "the manifest does not name " + line.path + " at version " + std::to_string(line.version);
            return false;
        }
    }
    s.accepted = std::move(s.pending);
    s.pending.reset();
    Logger::Log("content verified: the catalogue of version " + std::to_string(s.accepted->version) + " with " +
                std::to_string(s.accepted->bundles.size()) + " bundles is signed by the configured key");
    return true;
}

bool SignedContent::VerifyBundleFile(const std::string& bundlePath, const std::string& file, std::string& why) {
    if (!Enabled()) return true;
    const auto& accepted = S().accepted;
    const auto entry = accepted ? accepted->bundles.find(bundlePath) : decltype(accepted->bundles.end()){};
    if (!accepted || entry == accepted->bundles.end()) {
        why = "no signed digest of " + bundlePath + " (no verified catalogue names it)";
        return false;
    }
    const auto digest = DigestOf(file, why);
    if (!digest) return false;
    if (*digest != entry->second.digest) {
        why = bundlePath + " does not match its signed SHA-256";
        return false;
    }
    return true;
}

void SignedContent::ResetForTests() { S() = State{}; }

}  // namespace GameFramework

#include "assets/SignedContent.h"

#include <sys/stat.h>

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

// Digests already taken, by file, valid while the file keeps its size and
// modification time; a bundle opened again is not hashed again.
struct Taken {
    std::int64_t size = -1;
    std::int64_t mtimeNs = -1;
    Sha256Digest digest{};
};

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

std::optional<Sha256Digest> DigestOf(const std::string& file, std::string& why) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "cannot read " + file;
        return std::nullopt;
    }
    const std::int64_t mtime = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    auto& taken = S().taken[file];
    if (taken.size == info.st_size && taken.mtimeNs == mtime) return taken.digest;
    const auto digest = citadel::crypto::Sha256OfFile(file, &why);
    if (!digest) return std::nullopt;
    taken = Taken{static_cast<std::int64_t>(info.st_size), mtime, *digest};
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

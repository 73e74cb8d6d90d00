/*
 * Creates Ed25519 signing keys and signs a content server's catalogue together with the hashes of
 * its bundles. SignServerTree reads the private key and the catalogue, lets ManifestOf hash each
 * listed bundle file, signs the catalogue and manifest texts as one message and writes manifest
 * and signature beside the catalogue. It must run after the server tree is complete, and again
 * whenever the catalogue or a bundle changes. OpenSSL objects and files are held by owning
 * handles, so a thrown ScriptError releases them.
 */
#include "crypto/pack/ContentSigning.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "assets/AssetConst.h"
#include "assets/BundleCatalogue.h"
#include "crypto/Base64.h"
#include "crypto/ContentSignature.h"
#include "crypto/EvpHandles.h"
#include "platform/engine/ScriptError.h"
#include "util/file/FileTool.h"

namespace citadel::crypto {
namespace {

namespace fs = std::filesystem;

// unique_ptr calls its deleter only for a non-null pointer, so fclose never receives the null of a
// failed fopen.
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

Pkey ReadPrivateKey(const std::string& path) {
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw ScriptError("cannot read the signing key \"" + path + "\"");
    Pkey key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
    // Other key types are refused here because RawPublicKey and Sign rely on Ed25519's fixed sizes
    // of 32 and 64 bytes.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw ScriptError("\"" + path + "\" is not a PEM Ed25519 private key");
    return key;
}

// Base64 turns the 32 raw bytes into 44 characters.
std::string RawPublicKey(EVP_PKEY* key) {
    std::string raw(32, '\0');
    std::size_t size = raw.size();
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &size) != 1 || size != 32)
        throw ScriptError("cannot read the public half of the signing key");
    return Base64Encode(raw);
}

std::string Sign(EVP_PKEY* key, const std::string& message) {
    MdCtx ctx(EVP_MD_CTX_new());
    std::string signature(64, '\0');
    std::size_t size = signature.size();
    // Ed25519 does its own hashing, so no digest is named, and OpenSSL supports it only through
    // the one-shot EVP_DigestSign, not through separate updates. On entry size is the buffer's
    // capacity, afterwards the length written.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
        size != 64)
        throw ScriptError("cannot sign the content");
    return signature;
}

void WriteText(const fs::path& file, const std::string& text) {
    if (!Core::FileTool::WriteAllText(file.string(), text))
        throw ScriptError("cannot write \"" + file.string() + "\"");
}

// Takes the version from the catalogue's first line, has the whole text validated against it, then
// hashes the bundle files. An empty catalogue has no colon in its head and is reported as damaged.
ContentManifest ManifestOf(const fs::path& server, const fs::path& catalogueFile, const std::string& catalogueText) {
    const auto lines = Core::FileTool::SplitLines(catalogueText);
    const std::string head = lines.empty() ? std::string() : lines.front();
    const auto colon = head.find(':');
    const auto version = colon == std::string::npos ? std::nullopt
                                                    : GameFramework::ParseCatalogueVersion(std::string_view(head).substr(colon + 1));
    GameFramework::ParsedCatalogue parsed;
    if (!version || GameFramework::ParseRemoteCatalogue(lines, *version, parsed) != GameFramework::CatalogueRejection::None)
        throw ScriptError("damaged catalogue \"" + catalogueFile.string() + "\"");
    ContentManifest manifest;
    manifest.version = *version;
    for (const auto& line : parsed.lines) {
        if (line.path == "__Version") continue;
        // A bundle lies in the folder of its own version, not the catalogue's: in a version 5
        // catalogue, "ui/main" listed with 4 is read from b_4.
        const fs::path bundle = server / ("b_" + std::to_string(line.version)) /
                                (line.path + std::string(AssetConst::BUNDLE_EXTENSION));
        std::string error;
        const auto digest = Sha256OfFile(bundle.string(), &error);
        if (!digest) throw ScriptError("cannot sign " + line.path + ": " + error);
        manifest.bundles[line.path] = ManifestEntry{line.version, *digest};
    }
    return manifest;
}

}  // namespace

std::string GenerateContentKey(const std::string& privateKeyPath) {
    std::error_code ec;
    if (fs::exists(privateKeyPath, ec)) throw ScriptError("\"" + privateKeyPath + "\" exists; a key is never overwritten");
    PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* made = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &made) != 1)
        throw ScriptError("cannot make an Ed25519 key");
    // Takes ownership of the raw pointer at once, so the throws below cannot leak the key.
    Pkey key(made);
    const auto parent = fs::path(privateKeyPath).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    // Owner-only from the start: the key is never readable by others, not
    // even between the open and a later chmod.
    const mode_t old = ::umask(077);
    // The "x" makes the open fail if the file has appeared since the exists check above, so an
    // existing key is not truncated. umask applies to the whole process and is therefore restored
    // right after the open.
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(privateKeyPath.c_str(), "wbx"));
    ::umask(old);
    if (!file) throw ScriptError("cannot write \"" + privateKeyPath + "\"");
    if (PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw ScriptError("cannot write \"" + privateKeyPath + "\"");
    return RawPublicKey(key.get());
}

std::string ContentPublicKey(const std::string& privateKeyPath) { return RawPublicKey(ReadPrivateKey(privateKeyPath).get()); }

std::size_t SignServerTree(const std::string& server, const std::string& catalogueName,
                           const std::string& privateKeyPath) {
    // Read first, so an unusable key fails before the bundles are hashed.
    const Pkey key = ReadPrivateKey(privateKeyPath);
    const fs::path catalogueFile = fs::path(server) / catalogueName;
    const auto catalogue = Core::FileTool::ReadAllText(catalogueFile.string());
    if (!catalogue) throw ScriptError("cannot read \"" + catalogueFile.string() + "\"");
    const ContentManifest manifest = ManifestOf(server, catalogueFile, *catalogue);
    const std::string manifestText = FormatManifest(manifest);
    // The signature covers these exact texts, so the manifest has to be written below byte for
    // byte as it was signed.
    const std::string signature = Sign(key.get(), SignedMessage(*catalogue, manifestText));
    // Nothing is written until hashing and signing have succeeded; a missing bundle leaves the
    // earlier manifest and signature untouched.
    WriteText(catalogueFile.string() + MANIFEST_SUFFIX, manifestText);
    WriteText(catalogueFile.string() + SIGNATURE_SUFFIX, Base64Encode(signature) + "\n");
    return manifest.bundles.size();
}

}  // namespace citadel::crypto

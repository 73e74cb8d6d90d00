/*
 * Writes and reads the bundle manifest and checks the Ed25519 signature that covers it.
 * SignedMessage hashes the catalogue and manifest texts as given, so a caller must pass the exact
 * bytes that were signed, not a manifest parsed and formatted again. ParseManifest and
 * VerifyContentSignature do not call each other: parsing says nothing about the signature, and the
 * check says nothing about the manifest's form. Failures go through Fail, which fills in the
 * reason only if the caller gave a place for it.
 */
#include "crypto/ContentSignature.h"

#include <charconv>
#include <memory>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "crypto/Base64.h"
#include "crypto/EvpHandles.h"

namespace citadel::crypto {
namespace {

constexpr std::size_t kRawKeyBytes = 32;
constexpr std::size_t kSignatureBytes = 64;

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

std::string_view TrimSpace(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

std::optional<std::uint32_t> ParseVersion(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "12x" stops early and is refused, as are a sign, a space and
    // a value above 4294967295.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<Sha256Digest> ParseDigest(std::string_view hex) {
    // Checked first, because the loop reads exactly 64 characters without looking at the length
    // again.
    if (hex.size() != 64) return std::nullopt;
    Sha256Digest out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::uint8_t byte = 0;
        const auto [end, ec] = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, byte, 16);
        // Both characters must be consumed; "4g" would otherwise pass as the single digit 4.
        if (ec != std::errc() || end != hex.data() + 2 * i + 2) return std::nullopt;
        out[i] = byte;
    }
    return out;
}

Pkey ReadPublicKey(std::string_view text, std::string* error) {
    const auto bytes = Base64Decode(TrimSpace(text));
    if (!bytes) {
        Fail(error, "the content public key is not Base64");
        return nullptr;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
    Pkey key;
    // The size alone tells the two forms apart: 32 bytes are a raw key, and other sizes are parsed
    // as DER.
    if (bytes->size() == kRawKeyBytes) {
        key.reset(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, data, bytes->size()));
    } else {
        // d2i_PUBKEY moves the pointer it is given, so it gets the local one.
        key.reset(d2i_PUBKEY(nullptr, &data, static_cast<long>(bytes->size())));
    }
    // DER can hold other kinds of key, such as RSA, so a successful parse is not enough.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        Fail(error, "the content public key is not an Ed25519 key");
        return nullptr;
    }
    return key;
}

}  // namespace

std::string SignedMessage(std::string_view catalogue, std::string_view manifest) {
    return "citadel-content-v1\n" + ToHex(Sha256(catalogue)) + "\n" + ToHex(Sha256(manifest)) + "\n";
}

std::string FormatManifest(const ContentManifest& manifest) {
    std::string out = "__Version:" + std::to_string(manifest.version) + "\n";
    // The map iterates in path order, so equal manifests give identical text and hence the same
    // digest.
    for (const auto& [path, entry] : manifest.bundles)
        out += path + ":" + std::to_string(entry.version) + ":" + ToHex(entry.digest) + "\n";
    return out;
}

std::optional<ContentManifest> ParseManifest(std::string_view text, std::string* error) {
    ContentManifest out;
    bool first = true;
    std::size_t lineNo = 0;
    auto bad = [&](const std::string& why) {
        Fail(error, "manifest line " + std::to_string(lineNo) + ": " + why);
        return std::nullopt;
    };
    while (!text.empty()) {
        ++lineNo;
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Taking the rest after the line feed means that a final line feed adds no extra line.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            first = false;
            constexpr std::string_view kHead = "__Version:";
            // An empty first line fails here too; blank lines are skipped only after the version
            // line.
            if (line.substr(0, kHead.size()) != kHead) return bad("does not start with __Version");
            const auto version = ParseVersion(line.substr(kHead.size()));
            if (!version) return bad("bad version");
            out.version = *version;
            continue;
        }
        if (line.empty()) continue;
        // Splits from the right so that a path may itself contain colons: "a:b:7:" plus a digest
        // gives path "a:b" and version 7.
        const auto digestColon = line.rfind(':');
        const auto versionColon = digestColon == std::string_view::npos ? digestColon : line.rfind(':', digestColon - 1);
        // Position 0 would mean an empty path. It also catches a line whose only colon comes
        // first, where digestColon - 1 wraps round and the search finds that same colon again.
        if (versionColon == std::string_view::npos || versionColon == 0) return bad("not path:version:sha256");
        const auto version = ParseVersion(line.substr(versionColon + 1, digestColon - versionColon - 1));
        const auto digest = ParseDigest(line.substr(digestColon + 1));
        if (!version || !digest) return bad("bad version or digest");
        const std::string path(line.substr(0, versionColon));
        // emplace leaves the first entry untouched when the path is already there, which is how a
        // repeat shows.
        if (!out.bundles.emplace(path, ManifestEntry{*version, *digest}).second) return bad("repeats " + path);
    }
    if (first) return bad("empty");
    return out;
}

bool VerifyContentSignature(std::string_view publicKeyText, std::string_view message,
                            std::string_view signatureText, std::string* error) {
    auto key = ReadPublicKey(publicKeyText, error);
    if (!key) return false;
    const auto signature = Base64Decode(TrimSpace(signatureText));
    if (!signature || signature->size() != kSignatureBytes) return Fail(error, "the signature file is not an Ed25519 signature");
    MdCtx ctx(EVP_MD_CTX_new());
    // The digest type is null because Ed25519 does its own hashing. It also needs the one-shot
    // EVP_DigestVerify rather than updates in pieces.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return Fail(error, "cannot start the signature check");
    const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                                    signature->size(), reinterpret_cast<const unsigned char*>(message.data()),
                                    message.size());
    // Only 1 means a match: 0 is a mismatch and other values are errors, so a plain truth test
    // would accept a negative result.
    if (ok != 1) return Fail(error, "the signature does not match the content public key");
    return true;
}

}  // namespace citadel::crypto

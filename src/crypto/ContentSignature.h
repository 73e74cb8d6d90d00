// Signed content: the files a content server keeps beside its remote
// version catalogue, and their check. For a catalogue file <catalogue>:
//
//   <catalogue>.sha256   the manifest: "__Version:<version>", then one line
//                        "<bundle path>:<version>:<SHA-256, 64 lower-case hex>"
//                        for every bundle of the catalogue
//   <catalogue>.sig      Base64 of the Ed25519 signature over SignedMessage
//
// The signed message binds both files byte for byte:
//   "citadel-content-v1\n" + hex SHA-256 of the catalogue + "\n"
//                          + hex SHA-256 of the manifest + "\n"
// The public key is Base64 text: the raw 32-byte Ed25519 key, or the DER
// SubjectPublicKeyInfo (the one-line body of a PEM public key).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/Digest.h"

namespace citadel::crypto {

inline constexpr const char* MANIFEST_SUFFIX = ".sha256";
inline constexpr const char* SIGNATURE_SUFFIX = ".sig";

struct ManifestEntry {
    std::uint32_t version = 0;
    Sha256Digest digest{};
};

struct ContentManifest {
    std::uint32_t version = 0;
    std::map<std::string, ManifestEntry> bundles;
};

// The message the signature covers.
std::string SignedMessage(std::string_view catalogue, std::string_view manifest);

// The manifest text of `manifest` (the form ParseManifest reads).
std::string FormatManifest(const ContentManifest& manifest);
// nullopt (with `error`) on a malformed line, a repeated bundle or a missing
// "__Version" line. Lines end with LF or CR LF.
std::optional<ContentManifest> ParseManifest(std::string_view text, std::string* error = nullptr);

// Whether `signatureText` (Base64, white space around it allowed) is a valid
// Ed25519 signature of `message` by `publicKeyText`. False with `error` set
// when the key or the signature cannot be read or the signature is wrong.
bool VerifyContentSignature(std::string_view publicKeyText, std::string_view message,
                            std::string_view signatureText, std::string* error = nullptr);

}  // namespace citadel::crypto

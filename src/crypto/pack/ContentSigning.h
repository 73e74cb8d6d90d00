// The signing half of signed content (the check is crypto/ContentSignature):
// an Ed25519 key pair for a deployment, and the manifest and signature
// written beside a content server's catalogue.
#pragma once

#include <string>

namespace citadel::crypto {

// Makes a fresh Ed25519 key, writes it as a PEM private key to
// `privateKeyPath` (readable by the owner only; an existing file is refused)
// and returns the public key as the build setting wants it (Base64 of the
// raw 32 bytes). Throws citadel::ScriptError on failure.
std::string GenerateContentKey(const std::string& privateKeyPath);

// The public key of the PEM private key at `privateKeyPath`, as above.
std::string ContentPublicKey(const std::string& privateKeyPath);

// Writes <catalogue>.sha256 (every bundle of the catalogue with the SHA-256
// of its file under <server>/b_<version>/) and <catalogue>.sig, signed with
// the PEM Ed25519 private key at `privateKeyPath`. Returns the number of
// bundles. Throws citadel::ScriptError on a missing bundle file, a damaged
// catalogue or an unusable key.
std::size_t SignServerTree(const std::string& server, const std::string& catalogueName,
                           const std::string& privateKeyPath);

}  // namespace citadel::crypto

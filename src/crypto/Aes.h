// AES with PKCS#7 padding over byte strings (OpenSSL EVP), and the
// password-based key derivation the content build shares with the client.
// Every failure (wrong key or IV length, bad padding, truncated input)
// throws citadel::ScriptError; the cipher context is freed in every case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace citadel::crypto {

// AES-256-CBC: `key` 32 bytes, `iv` 16 bytes; no header or trailer.
std::string AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data);
std::string AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view data);
// The same, giving bytes.
std::vector<std::uint8_t> AesCbcEncryptBytes(std::string_view key, std::string_view iv, std::string_view data);
std::vector<std::uint8_t> AesCbcDecryptBytes(std::string_view key, std::string_view iv, std::string_view data);

// AES-ECB; the key size (16, 24 or 32 bytes) selects AES-128, -192 or -256.
std::string AesEcbEncrypt(std::string_view key, std::string_view data);
std::string AesEcbDecrypt(std::string_view key, std::string_view data);

// PBKDF1 (RFC 8018) with SHA-1, extended past one digest by a decimal
// counter prefix: B = SHA-1(password || salt) hashed `iterations` - 1 times
// in all; the output stream is SHA-1(B), SHA-1("1" || B), SHA-1("2" || B)...
// Returns its first `length` bytes. `iterations` must be at least 2.
std::string DerivePasswordBytes(std::string_view password, std::string_view salt, int iterations,
                                std::size_t length);

}  // namespace citadel::crypto

// The content constants' cipher operations: AES-256-CBC with a key derived
// from the deployment's password, the character-shift text cipher and the
// MD5 file digest. The content build that makes encrypted bundles uses the
// same three settings, so both sides agree without a key in the code:
//   aes_iv        IV, standard Base64 of 16 bytes
//   aes_salt      salt of the key derivation, standard Base64 of 16 bytes
//   aes_password  password of the key derivation
//
// The decoded IV and salt and the derived key are computed once and kept
// until a setting changes (the derivation is 100 SHA-1 rounds; bundles are
// opened often). Byte and text forms are the same operation: texts are byte
// strings, so a text round trip restores its input.
//
// Every failure throws citadel::ScriptError: "null0" / "null4" for empty
// input, "null3" / "null5" for an empty password, the cipher's reason for
// bad padding, truncated input or a malformed IV or salt setting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace citadel::crypto {

class AssetCipher {
public:
    using Bytes = std::vector<std::uint8_t>;

    static Bytes AESEncrypt(const Bytes& EncryptByte);
    static Bytes AESDecrypt(const Bytes& DecryptByte);
    static std::string AESEncrypt(std::string_view EncryptString);
    static std::string AESDecrypt(std::string_view EncryptString);

    // Adds 3 to every even and 2 to every odd UTF-16 unit, then Base64;
    // SimpleDecrypt is its inverse (throws on malformed Base64).
    static std::string SimpleEncrypt(std::string_view str);
    static std::string SimpleDecrypt(std::string_view str);

    // MD5 of the file's bytes, 32 lower-case hexadecimal digits; throws
    // when the file cannot be read.
    static std::string GetMD5(const std::string& path);
};

}  // namespace citadel::crypto

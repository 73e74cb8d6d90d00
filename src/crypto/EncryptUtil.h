// Text conversions, digests and the AES-ECB text cipher that scripts and the
// local-file utilities use. Texts are byte strings: nothing is re-encoded,
// so Decode(Encode(s)) and Decipher(Encrypt(s, k), k) restore s exactly.
// Failures throw citadel::ScriptError.
#pragma once

#include <string>

namespace Core::Utilities {

class EncryptUtil {
public:
    // Standard Base64 of the bytes, and back (throws on malformed input).
    static std::string Encode(const std::string& message);
    static std::string Decode(const std::string& message);

    // MD5 as 32 lower-case hexadecimal digits.
    static std::string HashToMD5Hex(const std::string& sourceStr);
    // MD5 of the ASCII form (every character above 127 hashed as "?"), as
    // 32 upper-case hexadecimal digits.
    static std::string Md5Sum(const std::string& input);
    // MD5 as 32 lower-case hexadecimal digits.
    static std::string md5(const std::string& source);
    // MD5 of the file's bytes, lower case; throws "GetfileMD5() fail:" + the
    // reason when the file cannot be read.
    static std::string GetfileMD5(const std::string& file);

    // AES-ECB with PKCS#7 padding, key = the bytes of `k` (16, 24 or 32;
    // any other length throws); the result is standard Base64.
    static std::string Encrypt(const std::string& content, const std::string& k);
    // Inverse of Encrypt; throws on malformed Base64, a wrong key size or bad
    // padding.
    static std::string Decipher(const std::string& content, const std::string& k);
};

}  // namespace Core::Utilities

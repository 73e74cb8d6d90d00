/*
 * Joins the Base64, digest and AES functions into string-to-string calls, and turns failures
 * reported through empty optionals into ScriptError. Encrypt applies AES and then Base64; Decipher
 * goes back through Decode, so malformed Base64 throws before AES is reached.
 */
#include "crypto/EncryptUtil.h"

#include "crypto/Aes.h"
#include "crypto/Base64.h"
#include "crypto/Digest.h"
#include "crypto/TextShift.h"
#include "platform/engine/ScriptError.h"

namespace Core::Utilities {

using namespace citadel::crypto;

std::string EncryptUtil::Encode(const std::string& message) { return Base64Encode(message); }

std::string EncryptUtil::Decode(const std::string& message) {
    std::string why;
    auto bytes = Base64Decode(message, &why);
    if (!bytes) throw citadel::ScriptError(why);
    // `*bytes` is an lvalue inside the optional, so without the move the string would be copied.
    return std::move(*bytes);
}

std::string EncryptUtil::HashToMD5Hex(const std::string& sourceStr) { return ToHex(Md5(sourceStr)); }

std::string EncryptUtil::Md5Sum(const std::string& input) {
    // The replacement works per character, not per byte: a two-byte UTF-8 letter is hashed as a
    // single "?".
    return ToHex(Md5(ToAsciiReplacing(input)), HexCase::Upper);
}

std::string EncryptUtil::md5(const std::string& source) { return ToHex(Md5(source)); }

std::string EncryptUtil::GetfileMD5(const std::string& file) {
    std::string why;
    const auto digest = Md5OfFile(file, &why);
    if (!digest) throw citadel::ScriptError("GetfileMD5() fail:" + why);
    return ToHex(*digest);
}

std::string EncryptUtil::Encrypt(const std::string& content, const std::string& k) {
    return Base64Encode(AesEcbEncrypt(k, content));
}

std::string EncryptUtil::Decipher(const std::string& content, const std::string& k) {
    return AesEcbDecrypt(k, Decode(content));
}

}  // namespace Core::Utilities

/*
 * Encrypts and decrypts content with a key taken from build settings, and offers a text shift and
 * a file digest beside it. The byte and text overloads share the Encrypt and Decrypt templates,
 * which refuse empty input, fetch the key through CurrentKey and pick the matching AES function.
 * CurrentKey holds the only shared state, a mutex-guarded cache that is rebuilt when a setting
 * differs from the one it was built from.
 */
#include "crypto/AssetCipher.h"

#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>

#include "crypto/Aes.h"
#include "crypto/Base64.h"
#include "crypto/Digest.h"
#include "crypto/TextShift.h"
#include "platform/engine/BuildSettings.h"
#include "platform/engine/ScriptError.h"

namespace citadel::crypto {
namespace {

constexpr int kDerivationRounds = 100;
// Must stay at 32, the key length that the AES-256 functions demand.
constexpr std::size_t kKeyBytes = 32;

// Every setting that feeds the IV or key belongs here: the comparison decides whether the cached
// key is still current.
struct CipherInputs {
    std::string ivText, saltText, password;
    bool operator==(const CipherInputs&) const = default;
};

struct DerivedKey {
    CipherInputs from;
    std::string iv, key;
};

// Checks only the Base64 form. An IV of the wrong length is refused later, when the cipher runs.
std::string DecodeSetting(const std::string& text, const char* name) {
    std::string why;
    auto bytes = Base64Decode(text, &why);
    if (!bytes) throw ScriptError(std::string("build setting ") + name + " is not Base64: " + why);
    return std::move(*bytes);
}

// The IV and key for the current settings; empty password -> emptyPassword.
// Shared, so a call copies no key material.
std::shared_ptr<const DerivedKey> CurrentKey(const char* emptyPassword) {
    CipherInputs inputs{engine::BuildSettings::Get("aes_iv"), engine::BuildSettings::Get("aes_salt"),
                        engine::BuildSettings::Get("aes_password")};
    if (inputs.password.empty()) throw ScriptError(emptyPassword);

    static std::mutex lock;
    static std::shared_ptr<const DerivedKey> cached;
    // Held through the derivation, so threads that arrive together derive the key once and the
    // others wait for it.
    std::lock_guard guard(lock);
    if (!cached || !(cached->from == inputs)) {
        auto fresh = std::make_shared<DerivedKey>();
        fresh->iv = DecodeSetting(inputs.ivText, "aes_iv");
        const std::string salt = DecodeSetting(inputs.saltText, "aes_salt");
        fresh->key = DerivePasswordBytes(inputs.password, salt, kDerivationRounds, kKeyBytes);
        // Moved only after the password has been used above. The cache is replaced last, so a
        // setting that fails to decode leaves the previous entry in place.
        fresh->from = std::move(inputs);
        cached = std::move(fresh);
    }
    // The caller's shared pointer keeps this key alive even if another thread replaces the cache
    // meanwhile.
    return cached;
}

std::string_view View(const AssetCipher::Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

template <typename Out>
Out Encrypt(std::string_view data) {
    // Tested before the settings are read, so empty input reports its own code even when the
    // password is empty too.
    if (data.empty()) throw ScriptError("null0");
    const auto k = CurrentKey("null3");
    if constexpr (std::is_same_v<Out, std::string>) return AesCbcEncrypt(k->key, k->iv, data);
    else return AesCbcEncryptBytes(k->key, k->iv, data);
}

template <typename Out>
Out Decrypt(std::string_view data) {
    if (data.empty()) throw ScriptError("null4");
    const auto k = CurrentKey("null5");
    if constexpr (std::is_same_v<Out, std::string>) return AesCbcDecrypt(k->key, k->iv, data);
    else return AesCbcDecryptBytes(k->key, k->iv, data);
}

}  // namespace

AssetCipher::Bytes AssetCipher::AESEncrypt(const Bytes& EncryptByte) { return Encrypt<Bytes>(View(EncryptByte)); }

AssetCipher::Bytes AssetCipher::AESDecrypt(const Bytes& DecryptByte) { return Decrypt<Bytes>(View(DecryptByte)); }

std::string AssetCipher::AESEncrypt(std::string_view EncryptString) { return Encrypt<std::string>(EncryptString); }

std::string AssetCipher::AESDecrypt(std::string_view EncryptString) { return Decrypt<std::string>(EncryptString); }

// The shifted text is wrapped in Base64, so decoding must come first on the way back.
std::string AssetCipher::SimpleEncrypt(std::string_view str) { return Base64Encode(ShiftUnits(str, true)); }

std::string AssetCipher::SimpleDecrypt(std::string_view str) {
    std::string why;
    const auto shifted = Base64Decode(str, &why);
    if (!shifted) throw ScriptError("SimpleDecrypt: " + why);
    return ShiftUnits(*shifted, false);
}

std::string AssetCipher::GetMD5(const std::string& path) {
    std::string why;
    const auto digest = Md5OfFile(path, &why);
    if (!digest) throw ScriptError(why);
    return ToHex(*digest);
}

}  // namespace citadel::crypto

/*
 * Encrypts and decrypts byte strings with AES and stretches a password into key bytes. The public
 * cipher functions differ only in cipher, direction and result type, and all go through Run, which
 * checks sizes, feeds the whole input in one update and lets the final step add or check the
 * padding. DerivePasswordBytes stands apart and uses only SHA-1; its output can serve as a key for
 * the others.
 */
#include "crypto/Aes.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

#include <openssl/err.h>
#include <openssl/evp.h>

#include "crypto/Digest.h"
#include "platform/engine/ScriptError.h"

namespace citadel::crypto {
namespace {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Reports the oldest queued OpenSSL error, then empties the queue so that a later failure on this
// thread does not pick up a stale reason.
[[noreturn]] void ThrowCipherError(const char* what) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    std::string message = what;
    if (code != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        message += ": ";
        message += text;
    }
    throw ScriptError(message);
}

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Out is std::string or a byte vector: the cipher writes straight into the
// result, so large bundles are not copied again.
template <typename Out>
Out Run(const EVP_CIPHER* cipher, std::string_view key, std::string_view iv, std::string_view data, bool encrypt) {
    if (key.size() != static_cast<std::size_t>(EVP_CIPHER_get_key_length(cipher)))
        throw ScriptError("Specified key is not a valid size for this algorithm.");
    // ECB has an IV length of 0, so the empty view passed by the ECB functions passes this check.
    if (iv.size() != static_cast<std::size_t>(EVP_CIPHER_get_iv_length(cipher)))
        throw ScriptError("Specified initialization vector (IV) does not match the block size for this algorithm.");
    // OpenSSL takes the length as an int; the margin of 32 keeps the padded size within int as
    // well.
    if (data.size() > static_cast<std::size_t>(INT32_MAX) - 32) throw ScriptError("The input data is too large.");

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::bad_alloc();
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, Bytes(key), iv.empty() ? nullptr : Bytes(iv),
                          encrypt ? 1 : 0) != 1)
        ThrowCipherError("cipher initialisation failed");

    // Padding adds 1 to 16 bytes, so one spare block is enough. For 16 bytes in, the update writes
    // 16 and the final step 16 more, filling all 32.
    Out out(data.size() + 16, 0);
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), dst, &written, Bytes(data), static_cast<int>(data.size())) != 1)
        ThrowCipherError(encrypt ? "encryption failed" : "decryption failed");
    int tail = 0;
    // When decrypting, the last block is held back until here, because only now can its padding be
    // checked and removed. Output from the update alone is incomplete.
    if (EVP_CipherFinal_ex(ctx.get(), dst + written, &tail) != 1)
        ThrowCipherError(encrypt ? "encryption failed" : "Padding is invalid and cannot be removed");
    // Cuts the buffer to what was written: 20 bytes encrypt to 32, out of the 36 reserved.
    out.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(tail));
    return out;
}

const EVP_CIPHER* EcbFor(std::string_view key) {
    switch (key.size()) {
        case 16: return EVP_aes_128_ecb();
        case 24: return EVP_aes_192_ecb();
        case 32: return EVP_aes_256_ecb();
        default: throw ScriptError("Specified key is not a valid size for this algorithm.");
    }
}

// The view points into the digest, which must outlive it.
std::string_view View(const Sha1Digest& d) { return {reinterpret_cast<const char*>(d.data()), d.size()}; }

}  // namespace

std::string AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data) {
    return Run<std::string>(EVP_aes_256_cbc(), key, iv, data, true);
}

std::string AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view data) {
    return Run<std::string>(EVP_aes_256_cbc(), key, iv, data, false);
}

std::vector<std::uint8_t> AesCbcEncryptBytes(std::string_view key, std::string_view iv, std::string_view data) {
    return Run<std::vector<std::uint8_t>>(EVP_aes_256_cbc(), key, iv, data, true);
}

std::vector<std::uint8_t> AesCbcDecryptBytes(std::string_view key, std::string_view iv, std::string_view data) {
    return Run<std::vector<std::uint8_t>>(EVP_aes_256_cbc(), key, iv, data, false);
}

std::string AesEcbEncrypt(std::string_view key, std::string_view data) {
    return Run<std::string>(EcbFor(key), key, {}, data, true);
}

std::string AesEcbDecrypt(std::string_view key, std::string_view data) {
    return Run<std::string>(EcbFor(key), key, {}, data, false);
}

std::string DerivePasswordBytes(std::string_view password, std::string_view salt, int iterations,
                                std::size_t length) {
    if (iterations < 2) throw std::invalid_argument("DerivePasswordBytes needs at least 2 iterations");
    std::string seed(password);
    seed.append(salt);
    Sha1Digest base = Sha1(seed);
    // One hash is done above and the last one happens in the output loop. With 100 iterations this
    // runs 98 times, and with 2 not at all.
    for (int i = 1; i < iterations - 1; ++i) base = Sha1(View(base));

    std::string out;
    // Each round yields 20 bytes, so a length of 32 takes two rounds, 40 bytes, and the resize
    // drops the last 8. A length of 0 gives an empty string.
    for (unsigned counter = 0; out.size() < length; ++counter) {
        std::string block = counter == 0 ? std::string() : std::to_string(counter);
        block.append(View(base));
        out.append(View(Sha1(block)));
    }
    out.resize(length);
    return out;
}

}  // namespace citadel::crypto

// XXTEA (the corrected block TEA) over 32-bit words, its length-framed byte
// form, a Base64 text form, and a repeating-key XOR scrambler.
//
// A key is packed like data: a key shorter than 16 bytes (4 words) is
// zero-padded, and only the first 16 bytes of a longer one count, so a
// 3-byte key equals those 3 bytes and 13 zero bytes (content and saved data
// enciphered with such keys stay readable).
//
// Byte strings cross the text forms unchanged: the framework never
// reinterprets bytes as characters, so every round trip restores its input
// exactly.
//
// Failures throw citadel::ScriptError. Not reachable from scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class XXTea {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Words = std::vector<std::uint32_t>;

    static constexpr std::size_t KEY_BYTES = 16;

    // Enciphers / deciphers `v` in place and returns it; fewer than two words
    // are left unchanged. A `k` of fewer than 4 words is zero-padded.
    static Words& Encrypt(Words& v, const Words& k);
    static Words& Decrypt(Words& v, const Words& k);

    // Little-endian packing; with `IncludeLength` one more word holds the
    // byte length.
    static Words ToUInt32Array(std::string_view Data, bool IncludeLength);
    // Unpacking; with `IncludeLength` the last word is the byte length, which
    // must fit the words before it (throws otherwise).
    static Bytes ToByteArray(const Words& Data, bool IncludeLength);

    // Length-framed: ciphertext = 4 * (ceil(L / 4) + 1) bytes for L bytes of
    // plaintext. Empty `source` gives nullopt. Decrypt throws when the stored
    // length exceeds the data (a wrong key or damaged input, detected only
    // then; otherwise a wrong key gives garbage).
    static std::optional<Bytes> Encrypt(const Bytes& source, const Bytes& key);
    static std::optional<Bytes> Decrypt(const Bytes& source, const Bytes& key);

    // Base64 text form: Base64 of the framed encryption of base64Encode(source).
    // Empty `source` gives "".
    static std::string Encrypt(const std::string& source, const std::string& key);
    static std::string Decrypt(const std::string& source, const std::string& key);

    // source[i] ^= keyByte[i mod key length], in place. Empty `source` gives
    // nullptr, else &source. Throws on an empty key.
    static Bytes* EncryptXor(Bytes& source, const Bytes& keyByte);
    static Bytes* DecryptXor(Bytes& source, const Bytes& keyByte) { return EncryptXor(source, keyByte); }
    // The same over byte strings; empty `sourceStr` gives "".
    static std::string EncryptXor(const std::string& sourceStr, const std::string& keyByteStr);
    static std::string DecryptXor(const std::string& sourceStr, const std::string& keyByteStr) {
        return EncryptXor(sourceStr, keyByteStr);
    }

    // Base64 of the bytes of `data`; and its inverse, which throws
    // "Error in base64Decode" + the reason on malformed input.
    static std::string base64Encode(const std::string& data);
    static std::string base64Decode(const std::string& data);
};

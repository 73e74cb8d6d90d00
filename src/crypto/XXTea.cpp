/*
 * Runs XXTEA over 32-bit words and builds the framed byte form and the text form on it, next to a
 * separate XOR scrambler. The cipher loops are templates over a small word accessor, so the same
 * code works on a word vector and in place on a byte buffer. The byte form pads the data to whole
 * words, appends the byte length as the last word and enciphers everything together; deciphering
 * checks that length and then trims. The text form applies Base64 both before and after the
 * cipher. Keys are cut or padded to four words first.
 */
#include "crypto/XXTea.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "crypto/Base64.h"
#include "platform/engine/ScriptError.h"

namespace {

// Added to `sum` once per encryption round and subtracted once per decryption round, so both
// directions must share the value.
constexpr std::uint32_t kDelta = 0x9E3779B9u;

using Key = std::array<std::uint32_t, 4>;

// XXTEA's mixing step: `y` is the next word, `z` the previous one and `key` the key word already
// selected. The unsigned additions wrap modulo 2^32, which the cipher depends on.
inline std::uint32_t Mx(std::uint32_t sum, std::uint32_t y, std::uint32_t z, std::uint32_t key) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key ^ z));
}

// Short blocks get more rounds: 32 for n = 2, 11 for n = 10, and 6 from n = 53 on. Both directions
// derive the count from n, which must not be zero.
std::uint32_t Rounds(std::size_t n) { return 6u + static_cast<std::uint32_t>(52u / n); }

// The key word that step p of a round with selector e uses, k[(p & 3) ^ e],
// laid out by p & 3.
using RoundKey = std::array<std::uint32_t, 4>;

// The selector `e` (0 to 3) is fixed within a round, so the XORed indices are worked out once per
// round instead of once per word. For e = 1 the layout is k[1], k[0], k[3], k[2].
RoundKey KeyForRound(const Key& k, std::uint32_t e) { return {k[0 ^ e], k[1 ^ e], k[2 ^ e], k[3 ^ e]}; }

// Word access to a word array, or to a byte buffer holding little-endian
// words: the framed forms cipher their result buffer in place, so a call
// allocates once (two large allocations per call cost more than the cipher
// on a fresh heap).
struct WordArray {
    std::uint32_t* w;
    std::uint32_t get(std::size_t i) const { return w[i]; }
    void set(std::size_t i, std::uint32_t x) const { w[i] = x; }
};

// Assembled byte by byte: compilers turn this into one load or store on
// little-endian machines, and it is right on any other.
std::uint32_t LoadLittle(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreLittle(std::uint8_t* p, std::uint32_t x) {
    p[0] = static_cast<std::uint8_t>(x);
    p[1] = static_cast<std::uint8_t>(x >> 8);
    p[2] = static_cast<std::uint8_t>(x >> 16);
    p[3] = static_cast<std::uint8_t>(x >> 24);
}

// Word i covers bytes 4i to 4i + 3, so the buffer must hold whole words. The pointer is not owning
// and must not be used after the buffer is reallocated.
struct LittleEndianBytes {
    std::uint8_t* b;
    std::uint32_t get(std::size_t i) const { return LoadLittle(b + 4 * i); }
    void set(std::size_t i, std::uint32_t x) const { StoreLittle(b + 4 * i, x); }
};

// XXTEA is one long dependency chain through z (encryption) or y
// (decryption); everything else per word is off that chain.
template <typename V>
void EncryptWords(V v, std::size_t n, const Key& k) {
    // n must be at least 2. The words form a ring: the neighbour before word 0 is the last word,
    // so `z` starts there.
    std::uint32_t z = v.get(n - 1);
    std::uint32_t sum = 0;
    for (std::uint32_t q = Rounds(n); q > 0; --q) {
        sum += kDelta;
        const RoundKey rk = KeyForRound(k, (sum >> 2) & 3u);
        std::size_t p = 0;
        for (; p < n - 1; ++p) {
            // Mixes in the next word before this round changes it, and the previous word after its
            // change. Decryption depends on exactly this order.
            z = v.get(p) + Mx(sum, v.get(p + 1), z, rk[p & 3u]);
            v.set(p, z);
        }
        // The loop ends with p = n - 1, which still selects the right key word. The next neighbour
        // of the last word is word 0, already changed in this round.
        z = v.get(n - 1) + Mx(sum, v.get(0), z, rk[p & 3u]);
        v.set(n - 1, z);
    }
}

template <typename V>
void DecryptWords(V v, std::size_t n, const Key& k) {
    // The sum that encryption ends with, wrapped modulo 2^32 in the same way. As kDelta is odd,
    // counting down reaches 0 only after exactly Rounds(n) rounds.
    std::uint32_t sum = Rounds(n) * kDelta;
    std::uint32_t y = v.get(0);
    while (sum != 0) {
        const RoundKey rk = KeyForRound(k, (sum >> 2) & 3u);
        for (std::size_t p = n - 1; p > 0; --p) {
            // Going from the last word down, `y` is the next word, already restored, and v[p - 1]
            // is still enciphered: the same two values encryption mixed in. For the last word, `y`
            // is word 0 before its restoration.
            y = v.get(p) - Mx(sum, y, v.get(p - 1), rk[p & 3u]);
            v.set(p, y);
        }
        // This is step p = 0, hence rk[0]. The last word has been restored by now and equals the
        // `z` with which encryption entered the round.
        y = v.get(0) - Mx(sum, y, v.get(n - 1), rk[0]);
        v.set(0, y);
        sum -= kDelta;
    }
}

// The first 16 bytes of `key`, zero-padded.
Key KeyFromBytes(const XXTea::Bytes& key) {
    std::array<std::uint8_t, XXTea::KEY_BYTES> bytes{};
    // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
    if (!key.empty()) std::memcpy(bytes.data(), key.data(), std::min(key.size(), bytes.size()));
    Key k{};
    for (std::size_t i = 0; i < k.size(); ++i) k[i] = LoadLittle(bytes.data() + 4 * i);
    return k;
}

// The first 4 words of `k`, zero-padded.
Key KeyFromWords(const XXTea::Words& k) {
    Key key{};
    std::copy_n(k.begin(), std::min(k.size(), key.size()), key.begin());
    return key;
}

std::string_view View(const XXTea::Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

XXTea::Bytes ToBytes(std::string_view s) { return XXTea::Bytes(s.begin(), s.end()); }

std::string ToString(const XXTea::Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace

XXTea::Words& XXTea::Encrypt(Words& v, const Words& k) {
    if (v.size() >= 2) EncryptWords(WordArray{v.data()}, v.size(), KeyFromWords(k));
    return v;
}

XXTea::Words& XXTea::Decrypt(Words& v, const Words& k) {
    if (v.size() >= 2) DecryptWords(WordArray{v.data()}, v.size(), KeyFromWords(k));
    return v;
}

XXTea::Words XXTea::ToUInt32Array(std::string_view Data, bool IncludeLength) {
    // Bounds the word count so that rounding up can never wrap.
    if (Data.size() > std::numeric_limits<std::size_t>::max() / 8)
        throw citadel::ScriptError("XXTEA data too large");
    // Rounds up: 5 bytes take 2 words, and with IncludeLength a third word holds the 5.
    const std::size_t dataWords = (Data.size() + 3) / 4;
    if (IncludeLength && Data.size() > std::numeric_limits<std::uint32_t>::max())
        throw citadel::ScriptError("XXTEA data larger than 4 GiB cannot be framed");
    // The zero fill supplies the padding of a partly used last word, and the byte-wise branch
    // below needs it because it ORs bytes in.
    Words out(dataWords + (IncludeLength ? 1 : 0), 0u);
    if constexpr (std::endian::native == std::endian::little) {
        if (!Data.empty()) std::memcpy(out.data(), Data.data(), Data.size());
    } else {
        for (std::size_t i = 0; i < Data.size(); ++i)
            out[i / 4] |= static_cast<std::uint32_t>(static_cast<unsigned char>(Data[i])) << (8u * (i % 4));
    }
    if (IncludeLength) out.back() = static_cast<std::uint32_t>(Data.size());
    return out;
}

XXTea::Bytes XXTea::ToByteArray(const Words& Data, bool IncludeLength) {
    std::size_t length = Data.size() * 4;
    if (IncludeLength) {
        if (Data.empty()) throw citadel::ScriptError("XXTEA data holds no length word");
        // The length word itself does not count as data. Three words ending in 5 offer 8 bytes, of
        // which the first 5 are returned and the padding is dropped.
        const std::size_t available = (Data.size() - 1) * 4;
        const std::size_t stored = Data.back();
        if (stored > available)
            throw citadel::ScriptError("XXTEA stored length exceeds the data (wrong key or damaged input)");
        length = stored;
    }
    Bytes out(length);
    if constexpr (std::endian::native == std::endian::little) {
        if (length > 0) std::memcpy(out.data(), Data.data(), length);
    } else {
        for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(Data[i / 4] >> (8u * (i % 4)));
    }
    return out;
}

std::optional<XXTea::Bytes> XXTea::Encrypt(const Bytes& source, const Bytes& key) {
    if (source.empty()) return std::nullopt;
    if (source.size() > std::numeric_limits<std::uint32_t>::max())
        throw citadel::ScriptError("XXTEA data larger than 4 GiB cannot be framed");
    // The plaintext zero-padded to whole words, then its byte length.
    const std::size_t words = (source.size() + 3) / 4 + 1;
    // For 5 bytes, `words` is 3 and the result 12 bytes long. Non-empty input gives at least 2
    // words, the minimum EncryptWords needs.
    Bytes out(4 * words, 0);
    std::memcpy(out.data(), source.data(), source.size());
    const LittleEndianBytes view{out.data()};
    view.set(words - 1, static_cast<std::uint32_t>(source.size()));
    EncryptWords(view, words, KeyFromBytes(key));
    return out;
}

std::optional<XXTea::Bytes> XXTea::Decrypt(const Bytes& source, const Bytes& key) {
    if (source.empty()) return std::nullopt;
    if (source.size() > std::numeric_limits<std::size_t>::max() / 8) throw citadel::ScriptError("XXTEA data too large");
    // A tail that is not a whole word reads as zero-padded.
    const std::size_t words = (source.size() + 3) / 4;
    Bytes out(4 * words, 0);
    std::memcpy(out.data(), source.data(), source.size());
    const LittleEndianBytes view{out.data()};
    // A single word is left as it is and read below as the length. With no data words before it,
    // only 0 passes the check, giving an empty result.
    if (words >= 2) DecryptWords(view, words, KeyFromBytes(key));
    const std::size_t stored = view.get(words - 1);
    if (stored > (words - 1) * 4)
        throw citadel::ScriptError("XXTEA stored length exceeds the data (wrong key or damaged input)");
    // Drops the length word and the zero padding, leaving the plaintext bytes.
    out.resize(stored);
    return out;
}

std::string XXTea::Encrypt(const std::string& source, const std::string& key) {
    const std::string data = base64Encode(source);
    if (data.empty()) return {};
    // The Bytes arguments select the framed overload. It gives nullopt only for empty input, which
    // was ruled out above, so `sealed` can be dereferenced.
    const auto sealed = Encrypt(ToBytes(data), ToBytes(key));
    return citadel::crypto::Base64Encode(View(*sealed));
}

std::string XXTea::Decrypt(const std::string& source, const std::string& key) {
    if (source.empty()) return {};
    std::string why;
    const auto raw = citadel::crypto::Base64Decode(source, &why);
    if (!raw) throw citadel::ScriptError(why);
    const auto plain = Decrypt(ToBytes(*raw), ToBytes(key));
    // Reached when the Base64 text decoded to no bytes at all.
    if (!plain) throw citadel::ScriptError("XXTEA text holds no cipher data");
    // The deciphered bytes must be Base64 themselves, so a wrong key that happens to pass the
    // length check can still be caught here.
    return base64Decode(ToString(*plain));
}

XXTea::Bytes* XXTea::EncryptXor(Bytes& source, const Bytes& keyByte) {
    // Tested before the key, so an empty source gives nullptr even with an empty key.
    if (source.empty()) return nullptr;
    if (keyByte.empty()) throw citadel::ScriptError("XOR key must not be empty");
    const std::size_t keyLength = keyByte.size();
    for (std::size_t i = 0, j = 0; i < source.size(); ++i) {
        source[i] ^= keyByte[j];
        // Keeps j equal to i modulo the key length without a division per byte: with a 3-byte key,
        // source[4] meets keyByte[1]. A second pass with the same key restores the source, which
        // is how DecryptXor works.
        if (++j == keyLength) j = 0;
    }
    return &source;
}

std::string XXTea::EncryptXor(const std::string& sourceStr, const std::string& keyByteStr) {
    if (sourceStr.empty()) return {};
    // Works on a copy, as the byte overload changes its argument in place.
    Bytes bytes = ToBytes(sourceStr);
    EncryptXor(bytes, ToBytes(keyByteStr));
    return ToString(bytes);
}

std::string XXTea::base64Encode(const std::string& data) { return citadel::crypto::Base64Encode(data); }

std::string XXTea::base64Decode(const std::string& data) {
    std::string why;
    auto decoded = citadel::crypto::Base64Decode(data, &why);
    if (!decoded) throw citadel::ScriptError("Error in base64Decode" + why);
    return std::move(*decoded);
}

#include "crypto/XXTea.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "crypto/Base64.h"
#include "platform/engine/ScriptError.h"

namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9u;

using Key = std::array<std::uint32_t, 4>;

inline std::uint32_t Mx(std::uint32_t sum, std::uint32_t y, std::uint32_t z, std::size_t p, std::uint32_t e,
                        const Key& k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3u) ^ e] ^ z));
}

std::uint32_t Rounds(std::size_t n) { return 6u + static_cast<std::uint32_t>(52u / n); }

void EncryptWords(std::uint32_t* v, std::size_t n, const Key& k) {
    std::uint32_t z = v[n - 1];
    std::uint32_t sum = 0;
    for (std::uint32_t q = Rounds(n); q > 0; --q) {
        sum += kDelta;
        const std::uint32_t e = (sum >> 2) & 3u;
        std::size_t p = 0;
        for (; p < n - 1; ++p) {
            const std::uint32_t y = v[p + 1];
            z = v[p] += Mx(sum, y, z, p, e, k);
        }
        const std::uint32_t y = v[0];
        z = v[n - 1] += Mx(sum, y, z, p, e, k);
    }
}

void DecryptWords(std::uint32_t* v, std::size_t n, const Key& k) {
    std::uint32_t sum = Rounds(n) * kDelta;
    std::uint32_t y = v[0];
    while (sum != 0) {
        const std::uint32_t e = (sum >> 2) & 3u;
        std::size_t p = n - 1;
        for (; p > 0; --p) {
            const std::uint32_t z = v[p - 1];
            y = v[p] -= Mx(sum, y, z, p, e, k);
        }
        const std::uint32_t z = v[n - 1];
        y = v[0] -= Mx(sum, y, z, p, e, k);
        sum -= kDelta;
    }
}

Key KeyFromWords(const XXTea::Words& k) { return {k[0], k[1], k[2], k[3]}; }

std::string_view View(const XXTea::Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

XXTea::Bytes ToBytes(std::string_view s) { return XXTea::Bytes(s.begin(), s.end()); }

std::string ToString(const XXTea::Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace

void XXTea::_CheckKey(std::size_t size) {
    if (size != KEY_BYTES)
        throw citadel::ScriptError("XXTEA key must be 16 bytes, got " + std::to_string(size));
}

XXTea::Words& XXTea::Encrypt(Words& v, const Words& k) {
    _CheckKey(k.size() * 4);
    if (v.size() >= 2) EncryptWords(v.data(), v.size(), KeyFromWords(k));
    return v;
}

XXTea::Words& XXTea::Decrypt(Words& v, const Words& k) {
    _CheckKey(k.size() * 4);
    if (v.size() >= 2) DecryptWords(v.data(), v.size(), KeyFromWords(k));
    return v;
}

XXTea::Words XXTea::ToUInt32Array(std::string_view Data, bool IncludeLength) {
    const std::size_t dataWords = (Data.size() + 3) / 4;
    if (IncludeLength && Data.size() > std::numeric_limits<std::uint32_t>::max())
        throw citadel::ScriptError("XXTEA data larger than 4 GiB cannot be framed");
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
    _CheckKey(key.size());
    if (source.empty()) return std::nullopt;
    Words v = ToUInt32Array(View(source), true);
    Words k = ToUInt32Array(View(key), false);
    return ToByteArray(Encrypt(v, k), false);
}

std::optional<XXTea::Bytes> XXTea::Decrypt(const Bytes& source, const Bytes& key) {
    _CheckKey(key.size());
    if (source.empty()) return std::nullopt;
    Words v = ToUInt32Array(View(source), false);
    Words k = ToUInt32Array(View(key), false);
    return ToByteArray(Decrypt(v, k), true);
}

std::string XXTea::Encrypt(const std::string& source, const std::string& key) {
    _CheckKey(key.size());
    const std::string data = base64Encode(source);
    if (data.empty()) return {};
    const auto sealed = Encrypt(ToBytes(data), ToBytes(key));
    return citadel::crypto::Base64Encode(View(*sealed));
}

std::string XXTea::Decrypt(const std::string& source, const std::string& key) {
    _CheckKey(key.size());
    if (source.empty()) return {};
    std::string why;
    const auto raw = citadel::crypto::Base64Decode(source, &why);
    if (!raw) throw citadel::ScriptError(why);
    const auto plain = Decrypt(ToBytes(*raw), ToBytes(key));
    if (!plain) throw citadel::ScriptError("XXTEA text holds no cipher data");
    return base64Decode(ToString(*plain));
}

XXTea::Bytes* XXTea::EncryptXor(Bytes& source, const Bytes& keyByte) {
    if (source.empty()) return nullptr;
    if (keyByte.empty()) throw citadel::ScriptError("XOR key must not be empty");
    const std::size_t keyLength = keyByte.size();
    for (std::size_t i = 0, j = 0; i < source.size(); ++i) {
        source[i] ^= keyByte[j];
        if (++j == keyLength) j = 0;
    }
    return &source;
}

std::string XXTea::EncryptXor(const std::string& sourceStr, const std::string& keyByteStr) {
    if (sourceStr.empty()) return {};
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

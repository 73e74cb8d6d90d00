#include "net/PacketCipher.h"

#include <atomic>
#include <charconv>
#include <string>

#include "diagnostics/Logger.h"
#include "platform/engine/BuildSettings.h"

namespace GameFramework::Net {

namespace {

std::atomic<std::int32_t> g_modulus{0};

std::int32_t LoadModulus() {
    const std::string text = citadel::engine::BuildSettings::Get("packet_key_modulus");
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0) {
        Logger::LogError(std::string("PacketCipher: build setting packet_key_modulus is missing or not a positive int32"));
        return 1;
    }
    return value;
}

__extension__ typedef unsigned __int128 UInt128;

// Remainder truncated toward zero, as the protocol defines "mod", of the
// signed view of `bits` by the positive modulus. The magnitude's remainder
// comes from a precomputed 64-bit reciprocal (exact for every 32-bit value),
// which is several times faster than a division per step; the sign of the
// dividend is put back afterwards.
class SignedMod {
public:
    explicit SignedMod(std::int32_t m)
        : _m(static_cast<std::uint32_t>(m)), _magic(UINT64_C(0xFFFFFFFFFFFFFFFF) / _m + 1) {}
    std::uint32_t operator()(std::uint32_t bits) const {
        const bool negative = (bits >> 31) != 0;
        const std::uint32_t magnitude = negative ? 0u - bits : bits;
        const std::uint64_t low = _magic * magnitude;
        const auto r = static_cast<std::uint32_t>((static_cast<UInt128>(low) * _m) >> 64);
        return negative ? 0u - r : r;
    }

private:
    std::uint32_t _m;
    std::uint64_t _magic;
};

std::uint32_t Bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// Runs the key stream of length n, handing the first `count` key bytes to `use`.
template <class Use>
void RunKeyStream(std::int32_t cmd, std::int32_t stamp, std::int32_t n, std::int32_t count, Use&& use) {
    if (n <= 0) return;
    const SignedMod mod(PacketCipher::KeyModulus());
    std::uint32_t c = Bits(cmd);
    std::uint32_t s = Bits(stamp);
    const std::uint32_t len = Bits(n);
    std::uint32_t a = mod((c & len) + (c ^ s));
    for (std::int32_t i = 0; i < count; ++i) {
        c -= mod(s ^ (len * a));
        const std::uint32_t b = mod(c);
        use(i, static_cast<std::uint8_t>(b & 0xFFu));
        s -= a;
        a = b;
    }
}

}  // namespace

std::int32_t PacketCipher::KeyModulus() {
    std::int32_t m = g_modulus.load(std::memory_order_acquire);
    if (m == 0) {
        m = LoadModulus();
        std::int32_t expected = 0;
        if (!g_modulus.compare_exchange_strong(expected, m)) m = expected;
    }
    return m;
}

void PacketCipher::SetKeyModulus(std::int32_t modulus) {
    g_modulus.store(modulus > 0 ? modulus : 1, std::memory_order_release);
}

Bytes PacketCipher::GetKey(std::int32_t cmd, std::int32_t stamp, std::int32_t needKeylen) {
    Bytes key(needKeylen > 0 ? static_cast<std::size_t>(needKeylen) : 0);
    RunKeyStream(cmd, stamp, needKeylen, needKeylen,
                 [&](std::int32_t i, std::uint8_t k) { key[static_cast<std::size_t>(i)] = k; });
    return key;
}

void PacketCipher::Encrypt(std::int32_t cmd, std::int32_t stamp, std::int32_t needKeylen,
                           std::uint8_t* data, std::size_t size) {
    if (needKeylen <= 0 || size == 0) return;
    const std::int32_t count = static_cast<std::size_t>(needKeylen) > size
                                   ? static_cast<std::int32_t>(size)
                                   : needKeylen;
    RunKeyStream(cmd, stamp, needKeylen, count, [&](std::int32_t i, std::uint8_t k) { data[i] ^= k; });
}

}  // namespace GameFramework::Net

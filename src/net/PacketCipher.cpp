#include "net/PacketCipher.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <charconv>
#include <string>
#include <utility>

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
// signed view of `bits` by the positive modulus, from a precomputed 64-bit
// reciprocal: the fractional part of bits / m, scaled by m, is the
// magnitude's remainder, and one mask puts the sign back (exact for every
// 32-bit value and every positive modulus).
class SignedMod {
public:
    explicit SignedMod(std::int32_t m)
        : _m(static_cast<std::uint32_t>(m)),
          _magic(UINT64_C(0xFFFFFFFFFFFFFFFF) / _m + 1 + ((_m & (_m - 1)) == 0 ? 1 : 0)) {}
    std::int32_t operator()(std::uint32_t bits) const {
        const auto value = static_cast<std::int32_t>(bits);
        const std::uint64_t low = _magic * static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
        const auto high = static_cast<std::int32_t>((static_cast<UInt128>(low) * _m) >> 64);
        return high - static_cast<std::int32_t>((_m - 1) & static_cast<std::uint32_t>(value >> 31));
    }
    std::int64_t modulus() const { return _m; }

private:
    std::uint32_t _m;
    std::uint64_t _magic;
};

std::uint32_t Bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// One packet's key stream. Each byte is the remainder of cmd after cmd
// lost the remainder of (stamp ^ (len * previous)): a chain through a
// multiply, an xor and two remainders per byte, each needing the whole
// previous value. The xor mixes the bits in a way no modular arithmetic
// follows, so there is no jump ahead and no way to run one stream in
// several lanes; one stream goes at the speed of that chain, and only
// several packets' streams run side by side (EncryptMany).
class KeyStream {
public:
    KeyStream(const SignedMod& mod, std::int32_t cmd, std::int32_t stamp, std::int32_t n)
        : _mod(mod), _c(Bits(cmd)), _s(Bits(stamp)), _len(Bits(n)) {
        _a = Bits(_mod((Bits(cmd) & _len) + (Bits(cmd) ^ _s)));
    }

    std::uint8_t Next() {
        _c -= Bits(_mod(_s ^ (_len * _a)));
        const std::uint32_t b = Bits(_mod(_c));
        _s -= _a;
        _a = b;
        return static_cast<std::uint8_t>(b & 0xFFu);
    }

private:
    const SignedMod& _mod;
    std::uint32_t _c;
    std::uint32_t _s;
    std::uint32_t _len;
    std::uint32_t _a;
};

// Runs the key stream of length n, handing the first `count` key bytes to `use`.
template <class Use>
void RunKeyStream(std::int32_t cmd, std::int32_t stamp, std::int32_t n, std::int32_t count, Use&& use) {
    if (n <= 0) return;
    const SignedMod mod(PacketCipher::KeyModulus());
    KeyStream stream(mod, cmd, stamp, n);
    for (std::int32_t i = 0; i < count; ++i) use(i, stream.Next());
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

namespace {

std::size_t KeyedBytes(const PacketCipher::Job& j) {
    return j.needKeylen <= 0 ? std::size_t{0} : std::min(static_cast<std::size_t>(j.needKeylen), j.size);
}

// `Lanes` jobs in lockstep over their common length, then each to its end.
template <std::size_t... Lane>
void RunSideBySide(const SignedMod& mod, PacketCipher::Job* group, std::index_sequence<Lane...>) {
    constexpr std::size_t kLanes = sizeof...(Lane);
    std::array<KeyStream, kLanes> streams{KeyStream(mod, group[Lane].cmd, group[Lane].stamp, group[Lane].needKeylen)...};
    const std::array<std::size_t, kLanes> bytes{KeyedBytes(group[Lane])...};
    const std::array<std::uint8_t*, kLanes> data{group[Lane].data...};
    const std::size_t common = std::min({bytes[Lane]...});
    for (std::size_t i = 0; i < common; ++i) {
        const std::array<std::uint8_t, kLanes> keys{streams[Lane].Next()...};
        ((data[Lane][i] ^= keys[Lane]), ...);
    }
    for (std::size_t l = 0; l < kLanes; ++l)
        for (std::size_t i = common; i < bytes[l]; ++i) data[l][i] ^= streams[l].Next();
}

// Runs groups of `Lanes` jobs side by side from `first`; returns the first
// job left over. Eight is what one core keeps busy: fewer leave it waiting
// on each chain, more spill the streams' state out of the registers.
template <std::size_t Lanes>
std::size_t RunGroups(const SignedMod& mod, PacketCipher::Job* jobs, std::size_t first, std::size_t count) {
    for (; first + Lanes <= count; first += Lanes) RunSideBySide(mod, jobs + first, std::make_index_sequence<Lanes>());
    return first;
}

}  // namespace

void PacketCipher::EncryptMany(Job* jobs, std::size_t count) {
    const SignedMod mod(KeyModulus());
    std::size_t first = RunGroups<8>(mod, jobs, 0, count);
    first = RunGroups<4>(mod, jobs, first, count);
    first = RunGroups<2>(mod, jobs, first, count);
    for (; first < count; ++first) {
        const Job& j = jobs[first];
        Encrypt(j.cmd, j.stamp, j.needKeylen, j.data, j.size);
    }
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

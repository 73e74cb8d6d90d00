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
    // The same remainder, computed in 64 bits so it needs no widening.
    std::int64_t Wide(std::uint32_t bits) const {
        const auto value = static_cast<std::int64_t>(static_cast<std::int32_t>(bits));
        const std::uint64_t low = _magic * static_cast<std::uint64_t>(value);
        const auto high = static_cast<std::int64_t>((static_cast<UInt128>(low) * _m) >> 64);
        return high - static_cast<std::int64_t>((_m - 1) & static_cast<std::uint64_t>(value >> 63));
    }
    std::int64_t modulus() const { return _m; }

private:
    std::uint32_t _m;
    std::uint64_t _magic;
};

std::uint32_t Bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// One step of the cmd chain without a second full remainder. Given x in
// (-M, M), the Euclidean remainder e of cmd in [0, M) and cmd itself:
// e - x lies in (-M, 2M), so adding or subtracting M once gives the new
// Euclidean remainder, and the truncated one is that for a new cmd >= 0,
// else the value congruent to it in (-M, 0]. Both candidates are picked
// from e - x, e + M - x, e - M - x and e - 2M - x with conditional moves,
// because each condition is a coin toss a branch would mispredict half the
// time. Returns false, leaving `e` and `b` unset, when cmd - x wraps
// around 32 bits: 2^32 is no multiple of M, so the caller then needs the
// full remainder of the new cmd.
struct CmdStep {
    std::int64_t e;  // the new cmd's Euclidean remainder
    std::int64_t b;  // its truncated remainder: the key stream's next value
    std::int32_t c;  // the new cmd
};

bool StepCmd(std::int64_t x, std::int64_t m, std::int64_t e, std::int32_t c, CmdStep& out) {
    out.c = static_cast<std::int32_t>(Bits(c) - static_cast<std::uint32_t>(x));
#if defined(__x86_64__)
    // Each candidate is one subtract of x from a value known before x, and
    // each select reads the flags of a compare that needs only x, so the
    // new b is four instructions behind x.
    const std::int64_t ep = e + m, em = e - m, emm = e - 2 * m;
    std::int64_t t, tp, tm, tmm, rn;
    bool wrapped;
    __asm__(
        "mov %[e], %[t]\n\t"
        "sub %[x], %[t]\n\t"        // t = e - x
        "mov %[ep], %[tp]\n\t"
        "sub %[x], %[tp]\n\t"       // tp = t + M
        "mov %[emm], %[tmm]\n\t"
        "sub %[x], %[tmm]\n\t"      // tmm = t - 2M
        "mov %[em], %[tm]\n\t"
        "sub %[x], %[tm]\n\t"       // tm = t - M; flags of t - M
        "mov %[t], %[eo]\n\t"
        "cmovns %[tm], %[eo]\n\t"   // t >= M: t - M
        "mov %[tm], %[rn]\n\t"
        "cmovg %[tmm], %[rn]\n\t"   // t > M: t - 2M, else t - M
        "cmp %[x], %[e]\n\t"        // flags of t
        "cmovl %[tp], %[eo]\n\t"    // t < 0: t + M
        "cmovle %[t], %[rn]\n\t"    // t <= 0: t
        "mov %k[c], %k[co]\n\t"
        "sub %k[x], %k[co]\n\t"     // the new cmd; flags of it
        "mov %[eo], %[b]\n\t"
        "cmovs %[rn], %[b]\n\t"     // negative cmd: the value in (-M, 0]
        : [t] "=&r"(t), [tp] "=&r"(tp), [tm] "=&r"(tm), [tmm] "=&r"(tmm), [rn] "=&r"(rn),
          [eo] "=&r"(out.e), [b] "=&r"(out.b), [co] "=&r"(out.c), "=@cco"(wrapped)
        : [x] "r"(x), [e] "r"(e), [ep] "r"(ep), [em] "r"(em), [emm] "r"(emm), [c] "r"(c));
    return !wrapped;
#else
    std::int32_t next = 0;
    if (__builtin_sub_overflow(c, static_cast<std::int32_t>(x), &next)) return false;
    const std::int64_t t = e - x;
    out.e = t < 0 ? t + m : t >= m ? t - m : t;
    out.b = next < 0 && out.e != 0 ? out.e - m : out.e;
    return true;
#endif
}

// One packet's key stream. Each byte is the remainder b of cmd after cmd
// lost x, the remainder of (stamp ^ (len * previous b)): a chain through a
// multiply, an xor and two remainders per byte, each needing the whole
// previous value. The xor mixes the bits in a way no modular arithmetic
// follows, so there is no jump ahead and no way to run one stream in
// several lanes.
//
// What the chain does not need is the second full remainder: beside cmd
// the stream keeps its Euclidean remainder e, and StepCmd gets the new
// remainder from e and x with a few subtracts and conditional moves. So
// each byte costs one full remainder (x), which needs the whole previous
// byte's value. When cmd - x wraps around 32 bits, that step takes the
// full remainder instead: with M far below 2^31 cmd seldom wanders that
// far, with M near 2^31 it happens often, and the bytes are the same
// either way.
class KeyStream {
public:
    KeyStream(const SignedMod& mod, std::int32_t cmd, std::int32_t stamp, std::int32_t n)
        : _mod(mod), _c(cmd), _s(Bits(stamp)), _len(Bits(n)) {
        _a = _mod((Bits(cmd) & _len) + (Bits(cmd) ^ _s));
        _e = Euclidean(_mod(Bits(cmd)));
    }

    std::uint8_t Next() {
        const std::int64_t x = _mod.Wide(_s ^ (_len * Bits(static_cast<std::int32_t>(_a))));
        CmdStep step;
        if (StepCmd(x, _mod.modulus(), _e, _c, step)) [[likely]] {
            _e = step.e;
        } else {
            step.b = _mod(Bits(step.c));
            _e = Euclidean(static_cast<std::int32_t>(step.b));
        }
        _c = step.c;
        _s -= Bits(static_cast<std::int32_t>(_a));
        _a = step.b;
        return static_cast<std::uint8_t>(static_cast<std::uint64_t>(step.b) & 0xFFu);
    }

private:
    std::int64_t Euclidean(std::int32_t truncated) const {
        return truncated < 0 ? truncated + _mod.modulus() : truncated;
    }

    const SignedMod& _mod;
    std::int32_t _c;
    std::uint32_t _s;
    std::uint32_t _len;
    std::int64_t _a;
    std::int64_t _e;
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

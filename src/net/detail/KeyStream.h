// The packet key stream's parts, shared by the one-at-a-time stream and
// the side-by-side ones (PacketCipher.cpp, KeyStreamLanes.cpp).
//
// The stream is defined on signed 32-bit values that wrap and a "mod" that
// truncates toward zero (so it can be negative). Adding, subtracting and
// multiplying is done on unsigned values, and only the remainder is taken
// on the signed view of the bits, which is well defined for a positive
// modulus.
#pragma once

#include <cstddef>
#include <cstdint>

namespace GameFramework::Net::detail {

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
    // The same remainder in two parts, high - bias: the bias depends only
    // on the sign of `bits` and is known long before high.
    struct Parts {
        std::int64_t high;
        std::int64_t bias;
    };
    Parts Split(std::uint32_t bits) const {
        const auto value = static_cast<std::int64_t>(static_cast<std::int32_t>(bits));
        const std::uint64_t low = _magic * static_cast<std::uint64_t>(value);
        return {static_cast<std::int64_t>((static_cast<UInt128>(low) * _m) >> 64),
                static_cast<std::int64_t>((_m - 1) & static_cast<std::uint64_t>(value >> 63))};
    }
    // The remainder in [0, M) from the truncated one.
    std::int64_t Euclidean(std::int32_t truncated) const { return truncated < 0 ? truncated + _m : truncated; }
    std::int64_t modulus() const { return _m; }
    std::uint64_t magic() const { return _magic; }

private:
    std::uint32_t _m;
    std::uint64_t _magic;
};

inline std::uint32_t Bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// One step of the cmd chain without a second full remainder. Given x in
// (-M, M) as high - bias (SignedMod::Split), the Euclidean remainder e of
// cmd in [0, M) and cmd itself: e - x lies in (-M, 2M), so adding or
// subtracting M once gives the new Euclidean remainder, and the truncated
// one is that for a new cmd >= 0, else the value congruent to it in
// (-M, 0]. Both are picked from e - x, e + M - x, e - M - x and e - 2M - x
// with conditional moves, because each condition is a coin toss a branch
// would mispredict half the time. Returns false, leaving `e` and `b`
// unset, when cmd - x wraps around 32 bits: 2^32 is no multiple of M, so
// the caller then needs the full remainder of the new cmd.
struct CmdStep {
    std::int64_t e;  // the new cmd's Euclidean remainder
    std::int64_t b;  // its truncated remainder: the key stream's next value
    std::int32_t c;  // the new cmd
};

inline bool StepCmd(SignedMod::Parts x, std::int64_t m, std::int64_t e, std::int32_t c, CmdStep& out) {
#if defined(__x86_64__)
    // Every value x is taken from is known before x (the bias is added to
    // them beforehand), each candidate is one subtract of high, and each
    // select reads the flags of an instruction that needs only high, so
    // the new b is four instructions behind high.
    const std::int64_t eb = e + x.bias, epb = eb + m, emb = eb - m, emmb = eb - 2 * m;
    const std::int64_t cb = c + x.bias;
    std::int64_t t, tp, tm, tmm, rn, next;
    __asm__(
        "mov %[e], %[t]\n\t"
        "sub %[h], %[t]\n\t"        // t = e - x
        "mov %[ep], %[tp]\n\t"
        "sub %[h], %[tp]\n\t"       // tp = t + M
        "mov %[emm], %[tmm]\n\t"
        "sub %[h], %[tmm]\n\t"      // tmm = t - 2M
        "mov %[em], %[tm]\n\t"
        "sub %[h], %[tm]\n\t"       // tm = t - M; flags of t - M
        "mov %[t], %[eo]\n\t"
        "cmovns %[tm], %[eo]\n\t"   // t >= M: t - M
        "mov %[tm], %[rn]\n\t"
        "cmovg %[tmm], %[rn]\n\t"   // t > M: t - 2M, else t - M
        "cmp %[h], %[e]\n\t"        // flags of t
        "cmovl %[tp], %[eo]\n\t"    // t < 0: t + M
        "cmovle %[t], %[rn]\n\t"    // t <= 0: t
        "mov %[c], %[co]\n\t"
        "sub %[h], %[co]\n\t"       // the new cmd, unwrapped; flags of it
        "mov %[eo], %[b]\n\t"
        "cmovs %[rn], %[b]\n\t"     // negative cmd: the value in (-M, 0]
        : [t] "=&r"(t), [tp] "=&r"(tp), [tm] "=&r"(tm), [tmm] "=&r"(tmm), [rn] "=&r"(rn),
          [eo] "=&r"(out.e), [b] "=&r"(out.b), [co] "=&r"(next)
        : [h] "r"(x.high), [e] "r"(eb), [ep] "r"(epb), [em] "r"(emb), [emm] "r"(emmb), [c] "r"(cb)
        : "cc");
#else
    const std::int64_t next = c - (x.high - x.bias);
    const std::int64_t t = e - (x.high - x.bias);
    out.e = t < 0 ? t + m : t >= m ? t - m : t;
    out.b = next < 0 && out.e != 0 ? out.e - m : out.e;
#endif
    out.c = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(next)));
    return next == out.c;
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
    // Everything the stream carries from one byte to the next.
    struct State {
        std::int32_t c;    // cmd
        std::uint32_t s;   // stamp
        std::uint32_t len; // n
        std::int64_t a;    // the previous b
        std::int64_t e;    // cmd's Euclidean remainder
    };

    KeyStream(const SignedMod& mod, std::int32_t cmd, std::int32_t stamp, std::int32_t n) : _mod(&mod) {
        _st.c = cmd;
        _st.s = Bits(stamp);
        _st.len = Bits(n);
        _st.a = (*_mod)((Bits(cmd) & _st.len) + (Bits(cmd) ^ _st.s));
        _st.e = _mod->Euclidean((*_mod)(Bits(cmd)));
    }

    std::uint8_t Next() {
        const SignedMod::Parts x = _mod->Split(_st.s ^ (_st.len * Bits(static_cast<std::int32_t>(_st.a))));
        CmdStep step;
        if (StepCmd(x, _mod->modulus(), _st.e, _st.c, step)) [[likely]] {
            _st.e = step.e;
        } else {
            step.b = (*_mod)(Bits(step.c));
            _st.e = _mod->Euclidean(static_cast<std::int32_t>(step.b));
        }
        _st.c = step.c;
        _st.s -= Bits(static_cast<std::int32_t>(_st.a));
        _st.a = step.b;
        return static_cast<std::uint8_t>(static_cast<std::uint64_t>(step.b) & 0xFFu);
    }

    // The same byte for a stream run interleaved with others: there the
    // processor is busy with the other streams while one waits, so what
    // counts is how few instructions and registers a step takes, and the
    // second full remainder is cheaper than StepCmd's candidates. It does
    // not keep e: call ResumeAlone() before the next Next().
    std::uint8_t NextInterleaved() {
        _st.c = static_cast<std::int32_t>(Bits(_st.c) - Bits((*_mod)(_st.s ^ (_st.len * Bits(static_cast<std::int32_t>(_st.a))))));
        const std::int32_t b = (*_mod)(Bits(_st.c));
        _st.s -= Bits(static_cast<std::int32_t>(_st.a));
        _st.a = b;
        return static_cast<std::uint8_t>(Bits(b) & 0xFFu);
    }

    // Brings back the remainder e that NextInterleaved leaves behind.
    void ResumeAlone() { _st.e = _mod->Euclidean((*_mod)(Bits(_st.c))); }

    State& state() { return _st; }

private:
    const SignedMod* _mod;
    State _st{};
};

// Up to eight streams in the lanes of one vector register. Available once
// the processor is known to have the instructions (checked once).
bool LanesAvailable();
// Runs the first `used` (1 to 8) of `streams` over `count` bytes (a
// multiple of 8), XORing stream l's key into data[l], and leaves each
// stream where the scalar one would be. Only when LanesAvailable().
void RunInLanes(const SignedMod& mod, KeyStream* streams, std::uint8_t* const* data, std::size_t used, std::size_t count);

}  // namespace GameFramework::Net::detail

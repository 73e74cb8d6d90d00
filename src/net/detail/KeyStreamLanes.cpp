// Eight key streams in the 64-bit lanes of one 512-bit register.
//
// Each lane runs the scalar stream's step (KeyStream::Next) on its own
// packet. The remainder x comes one of two ways. With the 52-bit multiplies
// (IFMA) and M <= 2^20: the fractional part of |v| / M in 52 bits, scaled
// by M, is |v| mod M exactly for every |v| <= 2^31 (a 52-bit fraction is
// exact for 32-bit dividends and divisors of up to 20 bits; checked for
// every dividend with the default modulus and the boundary moduli), and the
// sign goes back on with one masked subtract. Otherwise: the scalar
// stream's 64-bit reciprocal, with the high half of the 64 x 64 bit product
// put together from 32-bit halves.
//
// The new remainders of cmd need no division: of the values congruent to
// e - x that lie one M apart, exactly one is in [0, M), and an unsigned
// minimum finds it (a negative one reads as huge). The same is done for
// x - e, whose value in [0, M) is minus the truncated remainder of a
// negative cmd. A lane whose cmd - x leaves the 32-bit range is rare (see
// KeyStream); such a step is patched lane by lane with the full remainder.
// The key bytes of eight steps form an 8 x 8 byte block that one byte
// shuffle turns into eight bytes per packet.
//
// The code is compiled for the AVX-512 subsets it needs and used only on a
// processor that has them; elsewhere the caller runs the scalar streams,
// which give the same bytes.
#include "net/detail/KeyStream.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
// GCC 12 takes the intrinsics' deliberately undefined pass-through
// registers for uninitialized values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif

namespace GameFramework::Net::detail {

#if defined(__x86_64__)

namespace {

#define CITADEL_LANES __attribute__((target("avx512f,avx512dq,avx512bw,avx512vbmi,avx512ifma")))

constexpr int kLanes = 8;

bool ProcessorHasLanes() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    return has;
}

bool ProcessorHasFiftyTwoBitMultiplies() {
    static const bool has = __builtin_cpu_supports("avx512ifma");
    return has;
}

// The largest modulus for which the 52-bit fraction is exact.
constexpr std::int64_t kFiftyTwoBitModuli = std::int64_t{1} << 20;

struct Constants {
    __m512i m, mMinus1, twoM, magic, magic52, bias, u32Max, low32, signBit;
};

// The eight streams' state. `em`, `ep`, `emm` are e - M, e + M and e - 2M,
// made as soon as e is known so that the next step's candidates are one
// subtract of x away.
struct Lanes {
    __m512i c, s, len, a, e, em, ep, emm;
};

CITADEL_LANES void SetRemainders(Lanes& l, const Constants& k, __m512i e) {
    l.e = e;
    l.em = _mm512_sub_epi64(e, k.m);
    l.ep = _mm512_add_epi64(e, k.m);
    l.emm = _mm512_sub_epi64(e, k.twoM);
}

// Lanes past `used` run a copy of the first stream, and nothing reads them.
CITADEL_LANES Lanes Load(const Constants& k, KeyStream* streams, int used) {
    alignas(64) std::int64_t c[kLanes], s[kLanes], len[kLanes], a[kLanes], e[kLanes];
    for (int i = 0; i < kLanes; ++i) {
        const KeyStream::State& st = streams[i < used ? i : 0].state();
        c[i] = st.c;
        s[i] = st.s;
        len[i] = st.len;
        a[i] = st.a;
        e[i] = st.e;
    }
    Lanes l{};
    l.c = _mm512_load_si512(c);
    l.s = _mm512_load_si512(s);
    l.len = _mm512_load_si512(len);
    l.a = _mm512_load_si512(a);
    SetRemainders(l, k, _mm512_load_si512(e));
    return l;
}

CITADEL_LANES void Store(const Lanes& l, KeyStream* streams, int used) {
    alignas(64) std::int64_t c[kLanes], s[kLanes], a[kLanes], e[kLanes];
    _mm512_store_si512(c, l.c);
    _mm512_store_si512(s, l.s);
    _mm512_store_si512(a, l.a);
    _mm512_store_si512(e, l.e);
    for (int i = 0; i < used; ++i) {
        KeyStream::State& st = streams[i].state();
        st.c = static_cast<std::int32_t>(c[i]);
        st.s = static_cast<std::uint32_t>(s[i]);
        st.a = a[i];
        st.e = e[i];
    }
}

// The lanes whose new cmd wrapped: cmd truncated to 32 bits, and the
// remainders from a full division.
CITADEL_LANES void PatchWrapped(const SignedMod& mod, __mmask8 wrapped, __m512i& c, __m512i& e, __m512i& b) {
    alignas(64) std::int64_t cs[kLanes], es[kLanes], bs[kLanes];
    _mm512_store_si512(cs, c);
    _mm512_store_si512(es, e);
    _mm512_store_si512(bs, b);
    for (int i = 0; i < kLanes; ++i) {
        if (((wrapped >> i) & 1u) == 0) continue;
        const auto wrappedCmd = static_cast<std::int32_t>(static_cast<std::uint32_t>(cs[i]));
        cs[i] = wrappedCmd;
        bs[i] = mod(Bits(wrappedCmd));
        es[i] = mod.Euclidean(static_cast<std::int32_t>(bs[i]));
    }
    c = _mm512_load_si512(cs);
    e = _mm512_load_si512(es);
    b = _mm512_load_si512(bs);
}

CITADEL_LANES __m512i MinUnsigned(__m512i p, __m512i q, __m512i r) {
    return _mm512_min_epu64(_mm512_min_epu64(p, q), r);
}

// x = (stamp ^ product) mod M through the 64-bit reciprocal, on the low
// 32 bits sign-extended.
struct SixtyFourBitRemainder {
    CITADEL_LANES static __m512i Of(const Constants& k, __m512i product, __m512i s) {
        const __m512i v = _mm512_srai_epi64(_mm512_slli_epi64(_mm512_xor_si512(product, s), 32), 32);
        const __m512i low = _mm512_mullo_epi64(v, k.magic);
        const __m512i lowTimesM = _mm512_mul_epu32(low, k.m);
        const __m512i highTimesM = _mm512_mul_epu32(_mm512_srli_epi64(low, 32), k.m);
        const __m512i high = _mm512_srli_epi64(_mm512_add_epi64(highTimesM, _mm512_srli_epi64(lowTimesM, 32)), 32);
        return _mm512_mask_sub_epi64(high, _mm512_movepi64_mask(v), high, k.mMinus1);
    }
};

// The same through the 52-bit fraction, on the low 32 bits' magnitude.
struct FiftyTwoBitRemainder {
    CITADEL_LANES static __m512i Of(const Constants& k, __m512i product, __m512i s) {
        constexpr int kXorThenAnd = 0x28;  // (a ^ b) & c
        const __m512i v = _mm512_ternarylogic_epi64(product, s, k.low32, kXorThenAnd);
        const __m512i fraction = _mm512_madd52lo_epu64(_mm512_setzero_si512(), k.magic52, _mm512_abs_epi32(v));
        const __m512i r = _mm512_madd52hi_epu64(_mm512_setzero_si512(), fraction, k.m);
        return _mm512_mask_sub_epi64(r, _mm512_test_epi64_mask(v, k.signBit), _mm512_setzero_si512(), r);
    }
};

// One step of all eight streams; returns the new b of each lane.
template <class Remainder>
CITADEL_LANES __m512i Step(const SignedMod& mod, const Constants& k, Lanes& l) {
    const __m512i x = Remainder::Of(k, _mm512_mul_epu32(l.len, l.a), l.s);

    __m512i c = _mm512_sub_epi64(l.c, x);
    __m512i e = MinUnsigned(_mm512_sub_epi64(l.e, x), _mm512_sub_epi64(l.em, x), _mm512_sub_epi64(l.ep, x));
    const __m512i minusNegative = MinUnsigned(_mm512_sub_epi64(x, l.e), _mm512_sub_epi64(x, l.em), _mm512_sub_epi64(x, l.emm));
    // The sign of the new cmd straight from x: a compare is quicker than
    // taking the sign bits of c.
    __m512i b = _mm512_mask_sub_epi64(e, _mm512_cmplt_epi64_mask(l.c, x), _mm512_setzero_si512(), minusNegative);

    const __mmask8 wrapped = _mm512_cmpgt_epu64_mask(_mm512_add_epi64(c, k.bias), k.u32Max);
    if (wrapped != 0) [[unlikely]]
        PatchWrapped(mod, wrapped, c, e, b);

    l.c = c;
    l.s = _mm512_sub_epi64(l.s, l.a);
    l.a = b;
    SetRemainders(l, k, e);
    return b;
}

// Byte 8j + l of the block is lane l's key of step j; afterwards byte
// 8l + j is.
CITADEL_LANES __m512i Transposed(__m512i block) {
    alignas(64) std::uint8_t index[64];
    for (int l = 0; l < kLanes; ++l)
        for (int j = 0; j < kLanes; ++j) index[8 * l + j] = static_cast<std::uint8_t>(8 * j + l);
    return _mm512_permutexvar_epi8(_mm512_load_si512(index), block);
}

template <class Remainder>
CITADEL_LANES void Run(const SignedMod& mod, KeyStream* streams, std::uint8_t* const* data, int used, std::size_t count) {
    Constants k{};
    k.m = _mm512_set1_epi64(mod.modulus());
    k.mMinus1 = _mm512_set1_epi64(mod.modulus() - 1);
    k.twoM = _mm512_set1_epi64(2 * mod.modulus());
    k.magic = _mm512_set1_epi64(static_cast<long long>(mod.magic()));
    k.bias = _mm512_set1_epi64(INT64_C(1) << 31);
    k.u32Max = _mm512_set1_epi64(INT64_C(0xFFFFFFFF));
    k.low32 = k.u32Max;
    k.signBit = _mm512_set1_epi64(INT64_C(0x80000000));
    // ceil(2^52 / M); only used for 2 <= M <= 2^20, where it fits 52 bits.
    k.magic52 = _mm512_set1_epi64(((INT64_C(1) << 52) + mod.modulus() - 1) / mod.modulus());
    Lanes l = Load(k, streams, used);
    alignas(64) std::uint8_t block[64];
    alignas(64) std::uint64_t perLane[kLanes];
    for (std::size_t at = 0; at < count; at += kLanes) {
        for (int j = 0; j < kLanes; ++j)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(block + 8 * j), _mm512_cvtepi64_epi8(Step<Remainder>(mod, k, l)));
        _mm512_store_si512(perLane, Transposed(_mm512_load_si512(block)));
        for (int i = 0; i < used; ++i) {
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, data[i] + at, sizeof bytes);
            bytes ^= perLane[i];
            std::memcpy(data[i] + at, &bytes, sizeof bytes);
        }
    }
    Store(l, streams, used);
}

}  // namespace

bool LanesAvailable() { return ProcessorHasLanes(); }

void RunInLanes(const SignedMod& mod, KeyStream* streams, std::uint8_t* const* data, std::size_t used, std::size_t count) {
    const auto lanes = static_cast<int>(used);
    if (ProcessorHasFiftyTwoBitMultiplies() && mod.modulus() >= 2 && mod.modulus() <= kFiftyTwoBitModuli)
        Run<FiftyTwoBitRemainder>(mod, streams, data, lanes, count);
    else
        Run<SixtyFourBitRemainder>(mod, streams, data, lanes, count);
}

#else

bool LanesAvailable() { return false; }

void RunInLanes(const SignedMod&, KeyStream*, std::uint8_t* const*, std::size_t, std::size_t) {}

#endif

}  // namespace GameFramework::Net::detail

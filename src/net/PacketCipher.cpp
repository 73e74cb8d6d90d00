#include "net/PacketCipher.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <charconv>
#include <string>
#include <utility>

#include "diagnostics/Logger.h"
#include "net/detail/KeyStream.h"
#include "platform/engine/BuildSettings.h"

namespace GameFramework::Net {

namespace {

using detail::KeyStream;
using detail::SignedMod;

std::atomic<std::int32_t> g_modulus{0};
std::atomic<bool> g_lanesAllowed{true};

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
        const std::array<std::uint8_t, kLanes> keys{streams[Lane].NextInterleaved()...};
        ((data[Lane][i] ^= keys[Lane]), ...);
    }
    for (std::size_t l = 0; l < kLanes; ++l) {
        streams[l].ResumeAlone();
        for (std::size_t i = common; i < bytes[l]; ++i) data[l][i] ^= streams[l].Next();
    }
}

// The vector lanes take up to eight jobs; a lane costs the same busy or
// idle, so two jobs go faster interleaved on scalar registers, three no
// longer do.
constexpr std::size_t kLanesAtOnce = 8;
constexpr std::size_t kLeastInLanes = 3;

// The streams of the first `count` jobs, then idle ones for the lanes left
// over (a lane runs busy or not).
template <std::size_t... Lane>
std::array<KeyStream, sizeof...(Lane)> LaneStreams(const SignedMod& mod, const PacketCipher::Job* group,
                                                   std::size_t count, std::index_sequence<Lane...>) {
    return {(Lane < count ? KeyStream(mod, group[Lane].cmd, group[Lane].stamp, group[Lane].needKeylen)
                          : KeyStream(mod, 0, 0, 0))...};
}

// Up to kLanesAtOnce jobs in vector lanes over their common length (to a
// multiple of 8), then each alone to its end.
void RunGroupInLanes(const SignedMod& mod, PacketCipher::Job* group, std::size_t count) {
    auto streams = LaneStreams(mod, group, count, std::make_index_sequence<kLanesAtOnce>());
    std::array<std::uint8_t*, kLanesAtOnce> data{};
    std::array<std::size_t, kLanesAtOnce> bytes{};
    for (std::size_t l = 0; l < count; ++l) {
        data[l] = group[l].data;
        bytes[l] = KeyedBytes(group[l]);
    }
    const std::size_t common = *std::min_element(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
    const std::size_t inLanes = common - common % 8;
    if (inLanes > 0) detail::RunInLanes(mod, streams.data(), data.data(), count, inLanes);
    for (std::size_t l = 0; l < count; ++l)
        for (std::size_t i = inLanes; i < bytes[l]; ++i) data[l][i] ^= streams[l].Next();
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
    std::size_t first = 0;
    if (g_lanesAllowed.load(std::memory_order_relaxed) && detail::LanesAvailable()) {
        for (; count - first >= kLeastInLanes; first += std::min(kLanesAtOnce, count - first))
            RunGroupInLanes(mod, jobs + first, std::min(kLanesAtOnce, count - first));
    }
    first = RunGroups<8>(mod, jobs, first, count);
    first = RunGroups<4>(mod, jobs, first, count);
    first = RunGroups<2>(mod, jobs, first, count);
    for (; first < count; ++first) {
        const Job& j = jobs[first];
        Encrypt(j.cmd, j.stamp, j.needKeylen, j.data, j.size);
    }
}

void PacketCipher::AllowVectorLanes(bool allowed) { g_lanesAllowed.store(allowed, std::memory_order_relaxed); }

void PacketCipher::Encrypt(std::int32_t cmd, std::int32_t stamp, std::int32_t needKeylen,
                           std::uint8_t* data, std::size_t size) {
    if (needKeylen <= 0 || size == 0) return;
    const std::int32_t count = static_cast<std::size_t>(needKeylen) > size
                                   ? static_cast<std::int32_t>(size)
                                   : needKeylen;
    RunKeyStream(cmd, stamp, needKeylen, count, [&](std::int32_t i, std::uint8_t k) { data[i] ^= k; });
}

}  // namespace GameFramework::Net

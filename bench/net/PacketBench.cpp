// The receive decoder over a real socket pair, beside a memcpy of the same
// bytes and beside a decoder that asks the socket how much is waiting and
// makes one read call per header and one per body; encoding beside memcpy;
// inflating with zlib beside libdeflate; the key stream per byte beside a
// plain XOR. Each stream batch is written into the socket with the timer
// paused, so only the decoding is measured.
#include <benchmark/benchmark.h>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "net/Inflate.h"
#include "net/PacketCipher.h"
#include "net/SendPackData.h"
#include "net/Socket.h"
#include "net/TcpBuffer.h"
#include "net/TcpClientBase.h"
#include "support/Goal.h"

#include <zlib.h>

namespace {

using namespace GameFramework::Net;
using citadel::bench::ReportGoal;

// Seconds for `rounds` calls of `work`.
template <class Work>
double TimeRounds(int rounds, Work&& work) {
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

class CountingOwner final : public TcpClientBase {
public:
    CountingOwner() : TcpClientBase(1) {}
    using TcpClientBase::EnqueueEvent;
    bool isConnected() const override { return true; }
    void EnqueueEvent(std::int32_t, std::int32_t, OptionalBytes body) override {
        ++packets;
        benchmark::DoNotOptimize(body);
    }
    std::int64_t packets = 0;
};

// `count` packets of `bodySize` bytes, stamps rising on one command.
Bytes Stream(std::size_t bodySize, int count) {
    Bytes stream;
    for (int i = 1; i <= count; ++i) {
        Bytes body(bodySize);
        for (std::size_t j = 0; j < bodySize; ++j) body[j] = static_cast<std::uint8_t>('a' + (j + i) % 26);
        const Bytes wire = SendPackData::TransBytes(0x2001, std::move(body), i);
        stream.insert(stream.end(), wire.begin(), wire.end());
    }
    return stream;
}

struct SocketPair {
    int writer = -1;
    Socket reader;
    SocketPair() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
        const int size = 1 << 20;
        ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        writer = fds[0];
        reader = Socket(fds[1]);
    }
    ~SocketPair() { ::close(writer); }
    void Fill(const Bytes& bytes) const {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(writer, bytes.data() + done, bytes.size() - done);
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
    }
};

// The decoder as first described: wait until the system holds a whole
// header, read exactly it, wait for the whole body, read exactly it.
class ReadPerHeaderDecoder {
public:
    explicit ReadPerHeaderDecoder(TcpClientBase& owner) : _owner(owner) {}
    void TryGetSocketData(int fd) {
        for (;;) {
            int waiting = 0;
            if (::ioctl(fd, FIONREAD, &waiting) != 0) return;
            if (_packSize == -1) {
                if (waiting < TcpBuffer::HEAD_SIZE) return;
                ReadExactly(fd, _head, TcpBuffer::HEAD_SIZE);
                _packSize = TcpBuffer::ReadUInt32(_head, 0);
                waiting -= TcpBuffer::HEAD_SIZE;
            }
            const std::int32_t bodySize = _packSize > 9 ? _packSize - 9 : 0;
            if (waiting < bodySize) return;
            const std::int32_t cmd = TcpBuffer::ReadUInt32(_head, 4);
            const std::int32_t stamp = TcpBuffer::ReadUInt32(_head, 8);
            Bytes body(static_cast<std::size_t>(bodySize));
            ReadExactly(fd, body.data(), body.size());
            PacketCipher::Encrypt(cmd, stamp, bodySize, body);
            _owner.EnqueueEvent(cmd, stamp, std::move(body));
            _packSize = -1;
        }
    }

private:
    static void ReadExactly(int fd, std::uint8_t* to, std::size_t n) {
        if (::read(fd, to, n) != static_cast<ssize_t>(n)) std::abort();
    }
    TcpClientBase& _owner;
    std::uint8_t _head[TcpBuffer::HEAD_SIZE] = {};
    std::int32_t _packSize = -1;
};

constexpr int kSmallBatch = 800;  // 64-byte bodies: 61 600 bytes a batch
constexpr int kLargeBatch = 4;    // 16 KiB bodies: 65 588 bytes a batch

void Report(benchmark::State& state, const Bytes& stream, int batch) {
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}

// Feeds one batch at a time through `decode` (after `prepare`, both given
// the socket pair); filling the socket and `prepare` are not timed.
template <class Prepare, class Decode>
void MeasureDecoding(benchmark::State& state, const CountingOwner& owner, Prepare prepare, Decode decode) {
    const std::size_t bodySize = static_cast<std::size_t>(state.range(0));
    const int batch = bodySize <= 64 ? kSmallBatch : kLargeBatch;
    const Bytes stream = Stream(bodySize, batch);
    SocketPair pair;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        pair.Fill(stream);
        state.ResumeTiming();
        decode(pair);
    }
    if (owner.packets != state.iterations() * batch) state.SkipWithError("packets lost");
    Report(state, stream, batch);
}

void BM_Decode(benchmark::State& state) {
    CountingOwner owner;
    TcpBuffer decoder(owner);
    MeasureDecoding(
        state, owner, [&] { decoder.Clear(); }, [&](SocketPair& pair) { decoder.TryGetSocketData(pair.reader); });
}
BENCHMARK(BM_Decode)->Arg(64)->Arg(16384);

void BM_DecodeReadPerHeader(benchmark::State& state) {
    CountingOwner owner;
    ReadPerHeaderDecoder decoder(owner);
    MeasureDecoding(
        state, owner, [] {}, [&](SocketPair& pair) { decoder.TryGetSocketData(pair.reader.fd()); });
}
BENCHMARK(BM_DecodeReadPerHeader)->Arg(64)->Arg(16384);

// The two decoders on the same batches in one run, alternating; the ratio
// is the read-per-header decoder's time over ours.
// Goal: >= 3x at 16 KiB bodies.
void BM_DecodeAgainstReadPerHeader(benchmark::State& state) {
    const std::size_t bodySize = static_cast<std::size_t>(state.range(0));
    const int batch = bodySize <= 64 ? kSmallBatch : kLargeBatch;
    const Bytes stream = Stream(bodySize, batch);
    SocketPair pair;
    CountingOwner oursOwner, theirsOwner;
    TcpBuffer ours(oursOwner);
    ReadPerHeaderDecoder theirs(theirsOwner);
    double oursSeconds = 0, theirsSeconds = 0;
    for (auto _ : state) {
        ours.Clear();
        pair.Fill(stream);
        oursSeconds += TimeRounds(1, [&] { ours.TryGetSocketData(pair.reader); });
        pair.Fill(stream);
        theirsSeconds += TimeRounds(1, [&] { theirs.TryGetSocketData(pair.reader.fd()); });
    }
    if (oursOwner.packets != theirsOwner.packets || oursOwner.packets != state.iterations() * batch)
        state.SkipWithError("packets lost");
    const double ratio = theirsSeconds / oursSeconds;
    state.counters["ratio"] = ratio;
    state.counters["ours_MB/s"] = static_cast<double>(stream.size()) * static_cast<double>(state.iterations()) / oursSeconds / 1e6;
    if (bodySize >= 16384) ReportGoal(state, ">= 3x the read-per-header decoder", ratio >= 3);
}
BENCHMARK(BM_DecodeAgainstReadPerHeader)->Arg(64)->Arg(16384)->UseRealTime();

// The floor: the same bytes read out of the socket and copied once.
void BM_MemcpyOfTheStream(benchmark::State& state) {
    const std::size_t bodySize = static_cast<std::size_t>(state.range(0));
    const int batch = bodySize <= 64 ? kSmallBatch : kLargeBatch;
    const Bytes stream = Stream(bodySize, batch);
    SocketPair pair;
    Bytes into(stream.size());
    for (auto _ : state) {
        state.PauseTiming();
        pair.Fill(stream);
        state.ResumeTiming();
        std::size_t got = 0;
        while (got < into.size()) got += pair.reader.Read(into.data() + got, into.size() - got);
        Bytes copy(into.size());
        std::memcpy(copy.data(), into.data(), into.size());
        benchmark::DoNotOptimize(copy.data());
    }
    Report(state, stream, batch);
}
BENCHMARK(BM_MemcpyOfTheStream)->Arg(64)->Arg(16384);

void BM_Encode(benchmark::State& state) {
    const Bytes body(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) benchmark::DoNotOptimize(SendPackData::TransBytes(0x2001, body, 7));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Encode)->Arg(64)->Arg(16384);

void BM_EncodeBaselineMemcpy(benchmark::State& state) {
    const Bytes body(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        const std::uint8_t head[TcpBuffer::HEAD_SIZE] = {};
        Bytes wire;
        wire.reserve(sizeof head + body.size());
        wire.insert(wire.end(), head, head + sizeof head);
        wire.insert(wire.end(), body.begin(), body.end());
        benchmark::DoNotOptimize(wire.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeBaselineMemcpy)->Arg(64)->Arg(16384);

// A body of repetitive JSON of `bytes` bytes, as a server compresses it.
std::string JsonText(std::size_t bytes) {
    std::string text = "[";
    for (int i = 0;; ++i) {
        const std::string item = R"({"id":)" + std::to_string(i) + R"(,"name":"unit)" + std::to_string(i % 37) +
                                 R"(","hp":)" + std::to_string(100 + i % 50) + "},";
        if (text.size() + item.size() >= bytes - 1) break;
        text += item;
    }
    text.append(bytes - 1 - text.size(), ' ');
    text.push_back(']');
    return text;
}

Bytes Compressed(const std::string& text) {
    return DeflateZlib(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// zlib's one-shot uncompress into a buffer of exactly the inflated size
// (the best case for it: the size is known) beside the decoder's inflater,
// which is not told the size, and beside it told the size.
// Goal: the decoder's inflater >= 1.5x uncompress at 4, 16 and 256 KiB.
void BM_Inflate(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::string text = JsonText(bytes);
    const Bytes z = Compressed(text);
    Bytes zlibOut(bytes);
    auto zlibOnce = [&] {
        uLongf produced = static_cast<uLongf>(zlibOut.size());
        if (uncompress(zlibOut.data(), &produced, z.data(), static_cast<uLong>(z.size())) != Z_OK ||
            produced != bytes)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(zlibOut.data());
    };
    if (InflateBody(z.data(), z.size(), 1 << 24) != Bytes(text.begin(), text.end()))
        state.SkipWithError("the inflater gave other bytes");
    constexpr int kRounds = 64;
    double zlibSeconds = 0, oursSeconds = 0, hintedSeconds = 0;
    for (auto _ : state) {
        zlibSeconds += TimeRounds(kRounds, zlibOnce);
        oursSeconds += TimeRounds(kRounds, [&] { benchmark::DoNotOptimize(InflateBody(z.data(), z.size(), 1 << 24)); });
        hintedSeconds += TimeRounds(kRounds, [&] {
            benchmark::DoNotOptimize(InflateDeflateLib(z.data(), z.size(), 1 << 24, bytes));
        });
    }
    const double inflated = static_cast<double>(bytes) * kRounds * static_cast<double>(state.iterations());
    state.counters["zlib_MB/s"] = inflated / zlibSeconds / 1e6;
    state.counters["ours_MB/s"] = inflated / oursSeconds / 1e6;
    state.counters["told_size_MB/s"] = inflated / hintedSeconds / 1e6;
    const double ratio = zlibSeconds / oursSeconds;
    state.counters["ratio"] = ratio;
    ReportGoal(state, ">= 1.5x zlib uncompress", ratio >= 1.5);
}
BENCHMARK(BM_Inflate)->Arg(4 << 10)->Arg(16 << 10)->Arg(256 << 10)->UseRealTime();

// The key stream over 16 KiB bodies: one packet at a time, and eight
// packets deciphered side by side (as the decoder does with the packets a
// read brought in; in vector lanes where the processor has them, and also
// on scalar registers only), beside a plain XOR of the same bytes.
// Goal: >= 1 GB/s side by side, with the same bytes as the one-at-a-time
// stream.
constexpr std::size_t kKeyBody = 16384;
constexpr int kKeyPackets = 8;

double KeyStreamSeconds(bool sideBySide, std::vector<Bytes>& bodies) {
    std::vector<PacketCipher::Job> jobs;
    for (int p = 0; p < kKeyPackets; ++p)
        jobs.push_back({0x2001, p + 9, static_cast<std::int32_t>(kKeyBody), bodies[static_cast<std::size_t>(p)].data(),
                        kKeyBody});
    const auto begin = std::chrono::steady_clock::now();
    if (sideBySide) {
        PacketCipher::EncryptMany(jobs.data(), jobs.size());
    } else {
        for (const auto& j : jobs) PacketCipher::Encrypt(j.cmd, j.stamp, j.needKeylen, j.data, j.size);
    }
    benchmark::DoNotOptimize(bodies.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_KeyStream(benchmark::State& state) {
    std::vector<Bytes> single(kKeyPackets, Bytes(kKeyBody, 'k'));
    std::vector<Bytes> many = single;
    std::vector<Bytes> scalar = single;
    std::vector<Bytes> xored = single;
    double singleSeconds = 0, manySeconds = 0, scalarSeconds = 0, xorSeconds = 0;
    for (auto _ : state) {
        singleSeconds += KeyStreamSeconds(false, single);
        manySeconds += KeyStreamSeconds(true, many);
        PacketCipher::AllowVectorLanes(false);
        scalarSeconds += KeyStreamSeconds(true, scalar);
        PacketCipher::AllowVectorLanes(true);
        xorSeconds += TimeRounds(1, [&] {
            for (auto& body : xored)
                for (std::size_t i = 0; i < body.size(); ++i) body[i] ^= static_cast<std::uint8_t>(i * 31u);
            benchmark::DoNotOptimize(xored.data());
        });
    }
    if (single != many || single != scalar) state.SkipWithError("side by side gave other bytes");
    const double bytes = static_cast<double>(kKeyBody) * kKeyPackets * static_cast<double>(state.iterations());
    const double manyRate = bytes / manySeconds / 1e9;
    state.counters["one_at_a_time_GB/s"] = bytes / singleSeconds / 1e9;
    state.counters["side_by_side_GB/s"] = manyRate;
    state.counters["side_by_side_scalar_GB/s"] = bytes / scalarSeconds / 1e9;
    state.counters["plain_xor_GB/s"] = bytes / xorSeconds / 1e9;
    ReportGoal(state, ">= 1 GB/s", manyRate >= 1.0);
}
BENCHMARK(BM_KeyStream)->UseRealTime();

}  // namespace

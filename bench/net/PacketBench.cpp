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

#include <cstring>
#include <string>
#include <vector>

#include "net/Inflate.h"
#include "net/PacketCipher.h"
#include "net/SendPackData.h"
#include "net/Socket.h"
#include "net/TcpBuffer.h"
#include "net/TcpClientBase.h"

namespace {

using namespace GameFramework::Net;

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

// A 16 KiB body of repetitive JSON, as a server compresses it.
Bytes JsonLike() {
    std::string text = "[";
    for (int i = 0;; ++i) {
        const std::string item = R"({"id":)" + std::to_string(i) + R"(,"name":"unit)" + std::to_string(i % 37) +
                                 R"(","hp":)" + std::to_string(100 + i % 50) + "},";
        if (text.size() + item.size() >= 16383) break;
        text += item;
    }
    text.append(16383 - text.size(), ' ');
    text.push_back(']');
    return DeflateZlib(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void BM_InflateZlib(benchmark::State& state) {
    const Bytes z = JsonLike();
    for (auto _ : state) benchmark::DoNotOptimize(InflateZlib(z.data(), z.size(), 1 << 24));
    state.SetBytesProcessed(state.iterations() * 16384);
}
BENCHMARK(BM_InflateZlib);

void BM_InflateLibdeflate(benchmark::State& state) {
    const Bytes z = JsonLike();
    for (auto _ : state) benchmark::DoNotOptimize(InflateDeflateLib(z.data(), z.size(), 1 << 24));
    state.SetBytesProcessed(state.iterations() * 16384);
}
BENCHMARK(BM_InflateLibdeflate);

void BM_KeyStream(benchmark::State& state) {
    Bytes data(16384, 'k');
    for (auto _ : state) {
        PacketCipher::Encrypt(0x2001, 9, static_cast<std::int32_t>(data.size()), data);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_KeyStream);

void BM_KeyStreamBaselineFixedXor(benchmark::State& state) {
    Bytes data(16384, 'k');
    for (auto _ : state) {
        for (std::size_t i = 0; i < data.size(); ++i) data[i] ^= static_cast<std::uint8_t>(i * 31u);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_KeyStreamBaselineFixedXor);

}  // namespace

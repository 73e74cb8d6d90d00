// The receive decoder fed arbitrary byte streams, cut into reads of sizes
// the input chooses. It must never crash, never allocate beyond its limits,
// and either deliver packets, refuse the stream (SocketError) or drop a body
// that does not inflate (InflateError) and go on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/Inflate.h"
#include "net/Socket.h"
#include "net/TcpBuffer.h"
#include "net/TcpClientBase.h"

namespace {

using namespace GameFramework::Net;

class Owner final : public TcpClientBase {
public:
    Owner() : TcpClientBase(1) {}
    using TcpClientBase::EnqueueEvent;
    bool isConnected() const override { return connected; }
    void EnqueueEvent(std::int32_t, std::int32_t, OptionalBytes body) override {
        delivered += body ? body->size() : 0;
    }
    bool connected = true;
    std::size_t delivered = 0;
};

// The first byte of each chunk says how long the chunk is (1..256).
class FuzzSource final : public ByteSource {
public:
    FuzzSource(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t max) override {
        if (_chunkLeft == 0) {
            if (_at >= _size) return 0;
            _chunkLeft = std::size_t{_data[_at++]} + 1;
        }
        const std::size_t n = std::min({max, _chunkLeft, _size - _at});
        if (n == 0) return 0;
        std::memcpy(buffer, _data + _at, n);
        _at += n;
        _chunkLeft -= n;
        return n;
    }
    bool done() const { return _at >= _size; }

private:
    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _at = 0;
    std::size_t _chunkLeft = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool limited = [] {
        TcpBuffer::SetMaxPacketSize(1u << 20);
        TcpBuffer::SetMaxInflatedSize(1u << 20);
        return true;
    }();
    (void)limited;
    Owner owner;
    TcpBuffer decoder(owner);
    FuzzSource source(data, size);
    for (int pass = 0; pass < 4096 && !source.done(); ++pass) {
        try {
            decoder.TryGetSocketData(source);
        } catch (const SocketError&) {
            return 0;  // the connection would be lost here
        } catch (const InflateError&) {
            // logged by the connection; the decoder goes on
        }
    }
    return 0;
}

// The receive decoder of one connection. It cuts whole packets out of the
// socket's byte stream, deciphers them, inflates the compressed ones, drops
// stale ones by their stamp and hands the rest to its connection.
//
// Unlike a decoder that waits until the system holds a whole header and then
// a whole body, this one reads whatever is waiting into a buffer of its own
// (one read for many small packets) and gathers a body across reads, so a
// body longer than the socket's receive buffer never stalls the stream. The
// size field is outside input: a packet larger than maxPacketSize() ends the
// connection, and inflated bodies are bounded by maxInflatedSize().
//
// Runs on the connection's network thread only; Clear() is called while that
// thread is stopped, so nothing here is locked.
#pragma once

#include <array>
#include <deque>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "net/Bytes.h"
#include "net/Socket.h"

namespace GameFramework::Net {

class TcpClientBase;

// A header whose size field the decoder refuses: the stream cannot be
// trusted any further. Handled like a socket failure (the connection is lost).
class PacketSizeError : public SocketError {
public:
    using SocketError::SocketError;
};

class TcpBuffer {
public:
    static constexpr int HEAD_SIZE = 13;
    // The receive buffer size the connection asks for on its socket, and the
    // size of one read.
    static constexpr std::int32_t MAX_RECEIVE = 0x10000;

    explicit TcpBuffer(TcpClientBase& tcp);

    // Back to awaiting a header; forgets every recorded stamp and any bytes
    // read but not decoded.
    void Clear();

    // Decodes every complete packet waiting on `sk`. Throws SocketError (and
    // PacketSizeError) when the connection is lost, InflateError for a body
    // that does not inflate (that packet is dropped, the stream stays usable).
    void TryGetSocketData(ByteSource& sk);

    // The signed 32-bit big-endian integer at `offset` of `bs`.
    static std::int32_t ReadUInt32(const std::uint8_t* bs, std::size_t offset);

    // Limits on outside input, shared by all connections: the build settings
    // "packet_max_size" (default 4 MiB) and "packet_max_inflated_size"
    // (default 16 MiB), or what the setters gave (at least 1).
    static std::size_t maxPacketSize();
    static void SetMaxPacketSize(std::size_t bytes);
    static std::size_t maxInflatedSize();
    static void SetMaxInflatedSize(std::size_t bytes);

    // The inflated bytes of a zlib stream, bounded by maxInflatedSize().
    // Throws InflateError.
    static Bytes unCompressData(const Bytes& bytes);

    // Decoder state, for tests and logs.
    std::int32_t packSize() const { return _packSize; }
    std::size_t bufferedBytes() const { return _end - _begin; }
    std::size_t capacity() const { return _buffer.capacity(); }

private:
    void DecodeBuffered();
    bool TakeHeader();
    bool AcceptStamp();
    void Take(bool accepted);
    void HandOver();
    void HandOverLoggingInflateErrors();
    std::size_t ReadOnce(ByteSource& sk);

    TcpClientBase& tcp;
    std::array<std::uint8_t, HEAD_SIZE> headData{};
    std::int32_t _packSize = -1;
    std::int32_t cmd = 0;
    std::int32_t stamp = 0;
    bool Compressed = false;
    std::int32_t body_size = 0;
    std::unordered_map<std::int32_t, std::int32_t> _msgList;

    Bytes _buffer;
    std::size_t _begin = 0;
    std::size_t _end = 0;

    // Accepted packets taken from the stream and not yet handed on, in
    // stream order. Their bodies are deciphered together, several key
    // streams side by side (see PacketCipher::EncryptMany).
    static constexpr std::size_t kDecipherTogether = 8;
    struct Taken {
        std::int32_t cmd;
        std::int32_t stamp;
        bool compressed;
        bool deciphered;
        OptionalBytes body;
    };
    std::deque<Taken> _taken;
};

}  // namespace GameFramework::Net

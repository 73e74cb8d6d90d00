// A TCP stream socket over POSIX, owned by value. Reads never block; writes
// wait in short slices and give up as soon as the caller says to stop, so a
// peer that stops reading can never hold a writer forever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace GameFramework::Net {

// A socket failure, or use of a closed socket: the connection is lost.
class SocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the decoder reads from: the socket, or memory in tests and benches.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `max` bytes that are waiting; 0 when none are. Throws
    // SocketError on a failure or when the peer has closed the stream.
    virtual std::size_t Read(std::uint8_t* buffer, std::size_t max) = 0;
};

enum class AddressFamily { IPv4, IPv6 };

class Socket final : public ByteSource {
public:
    Socket() = default;
    explicit Socket(int fd) : _fd(fd) {}
    ~Socket() override { Close(); }
    Socket(Socket&& other) noexcept : _fd(other._fd) { other._fd = -1; }
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // A non-blocking TCP socket of `family` with the given receive buffer.
    // Throws SocketError.
    static Socket OpenStream(AddressFamily family, int receiveBuffer);

    bool IsOpen() const { return _fd >= 0; }
    int fd() const { return _fd; }
    void Close();

    std::size_t Read(std::uint8_t* buffer, std::size_t max) override;

    // Writes all of `data`, waiting for room in slices of `sliceMs`; between
    // slices `keepGoing` is asked and a false answer abandons the write.
    // Throws SocketError on a failure. True when everything was written.
    bool WriteAll(const std::uint8_t* data, std::size_t size, const std::function<bool()>& keepGoing,
                  int sliceMs = 24);

    // "address:port" of the peer, or "" when not connected.
    std::string PeerText() const;

private:
    int _fd = -1;
};

// The text of errno `err`.
std::string ErrorText(int err);

}  // namespace GameFramework::Net

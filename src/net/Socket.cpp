/*
 * Wraps a non-blocking TCP descriptor that one Socket owns at a time, with -1 meaning closed. Read
 * returns at once with whatever is waiting, while WriteAll alternates send with short polls until
 * all is written or the caller stops it. Failures and use after Close surface as SocketError.
 */
#include "net/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace GameFramework::Net {

std::string ErrorText(int err) {
    char buffer[256];
    // The GNU variant returns the text, which may or may not be `buffer`.
    return strerror_r(err, buffer, sizeof buffer);
}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed first, otherwise overwriting _fd would leak it.
        Close();
        _fd = other._fd;
        other._fd = -1;
    }
    return *this;
}

Socket Socket::OpenStream(AddressFamily family, int receiveBuffer) {
    const int fd = ::socket(family == AddressFamily::IPv6 ? AF_INET6 : AF_INET,
                            SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) throw SocketError("socket: " + ErrorText(errno));
    Socket socket(fd);
    // Set before any connection exists, because TCP settles its window scaling during the
    // handshake. A failure here is ignored and leaves the system's default size.
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return socket;
}

void Socket::Close() {
    if (_fd >= 0) {
        ::close(_fd);
        // Makes a second Close harmless and lets Read and WriteAll detect the closed state.
        _fd = -1;
    }
}

std::size_t Socket::Read(std::uint8_t* buffer, std::size_t max) {
    if (_fd < 0) throw SocketError("socket is closed");
    for (;;) {
        const ssize_t n = ::recv(_fd, buffer, max, MSG_DONTWAIT);
        if (n > 0) return static_cast<std::size_t>(n);
        // Zero from recv means an orderly shutdown by the peer, whereas 0 returned to the caller
        // means nothing is waiting. `max` must be above 0, since a zero-length recv also yields 0.
        if (n == 0) throw SocketError("connection closed by the server");
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        throw SocketError("receive: " + ErrorText(errno));
    }
}

bool Socket::WriteAll(const std::uint8_t* data, std::size_t size, const std::function<bool()>& keepGoing,
                      int sliceMs) {
    if (_fd < 0) throw SocketError("socket is closed");
    std::size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL turns a write to a broken connection into an EPIPE error instead of a
        // SIGPIPE that would end the process.
        const ssize_t n = ::send(_fd, data + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) throw SocketError("send: " + ErrorText(errno));
        // Asked only when the send buffer is full. After a false answer part of the data may
        // already be sent, so the stream can end in the middle of a packet.
        if (keepGoing && !keepGoing()) return false;
        // The poll result is not needed: after a timeout, room or an error alike, the next send
        // shows the state.
        pollfd p{_fd, POLLOUT, 0};
        ::poll(&p, 1, sliceMs);
    }
    return true;
}

std::string Socket::PeerText() const {
    if (_fd < 0) return {};
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
    char host[INET6_ADDRSTRLEN] = {};
    unsigned port = 0;
    if (addr.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
        port = ntohs(a->sin6_port);
        // Brackets keep the colons of the address apart from the one before the port, as in
        // [::1]:80.
        return "[" + std::string(host) + "]:" + std::to_string(port);
    }
    const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
    ::inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
    port = ntohs(a->sin_port);
    return std::string(host) + ":" + std::to_string(port);
}

}  // namespace GameFramework::Net

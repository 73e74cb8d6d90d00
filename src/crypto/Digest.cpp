/*
 * Computes digests with OpenSSL's EVP functions, either in one call for bytes in memory or chunk
 * by chunk for files, and writes digests as hexadecimal text. The public functions pair an
 * algorithm with its digest length and hand both to a shared template. On the file path the
 * descriptor is opened and checked, a digest context is started, the contents are fed in until end
 * of file, and the result is taken out last. File system failures come back as nullopt with a
 * message, while a failed OpenSSL setup throws std::bad_alloc.
 */
#include "crypto/Digest.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "crypto/EvpHandles.h"

namespace citadel::crypto {
namespace {

// N must be the digest length of `md`, such as 32 for SHA-256: EVP_Digest writes that many bytes
// into `out` whatever N is, and the size is compared only afterwards.
template <std::size_t N>
std::array<std::uint8_t, N> OneShot(const EVP_MD* md, std::string_view bytes) {
    std::array<std::uint8_t, N> out{};
    unsigned int size = 0;
    // EVP_Digest fails only on allocation failure; an all-zero digest would
    // then be returned, so treat it as fatal like any allocation failure.
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, md, nullptr) != 1 || size != N)
        throw std::bad_alloc();
    return out;
}

// Closes the descriptor on each way out of OfFile, exceptions included. Copying is deleted because
// two owners would close the same descriptor twice.
class FileHandle {
public:
    explicit FileHandle(int fd) : _fd(fd) {}
    ~FileHandle() {
        if (_fd >= 0) ::close(_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return _fd; }

private:
    int _fd;
};

// Returns false in every case so that a caller can report and fail in one statement. A null
// `error` drops the message.
bool SetError(std::string* error, const std::string& what, int err) {
    if (error) *error = what + ": " + std::strerror(err);
    return false;
}

bool HashByReading(int fd, EVP_MD_CTX* ctx, const std::string& path, std::string* error) {
    // 64 KiB: each chunk is still in the cache when the digest reads it.
    std::vector<char> buffer(std::size_t{1} << 16);
    for (;;) {
        // A read may deliver fewer bytes than asked for, so only `got` bytes are hashed and only 0
        // counts as end of file.
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got == 0) return true;
        if (got < 0) {
            // A signal arrived before any data was read; nothing is lost by reading again.
            if (errno == EINTR) continue;
            return SetError(error, "cannot read \"" + path + "\"", errno);
        }
        EVP_DigestUpdate(ctx, buffer.data(), static_cast<std::size_t>(got));
    }
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> OfFile(const EVP_MD* md, const std::string& path, std::string* error) {
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        SetError(error, "cannot open \"" + path + "\"", errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        SetError(error, "cannot stat \"" + path + "\"", errno);
        return std::nullopt;
    }
    // Opening a directory read-only succeeds on POSIX systems, so it is refused here, before a
    // digest context is made.
    if (S_ISDIR(info.st_mode)) {
        SetError(error, "cannot read \"" + path + "\"", EISDIR);
        return std::nullopt;
    }
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) throw std::bad_alloc();

    // Read, not mapped: a file truncated while it is hashed must give a read
    // error, not a bus fault.
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    if (!HashByReading(file.get(), ctx.get(), path, error)) return std::nullopt;
    std::array<std::uint8_t, N> out{};
    unsigned int written = 0;
    EVP_DigestFinal_ex(ctx.get(), out.data(), &written);
    return out;
}

}  // namespace

Md5Digest Md5(std::string_view bytes) { return OneShot<16>(EVP_md5(), bytes); }
Sha1Digest Sha1(std::string_view bytes) { return OneShot<20>(EVP_sha1(), bytes); }
Sha256Digest Sha256(std::string_view bytes) { return OneShot<32>(EVP_sha256(), bytes); }

std::optional<Md5Digest> Md5OfFile(const std::string& path, std::string* error) {
    return OfFile<16>(EVP_md5(), path, error);
}

std::optional<Sha256Digest> Sha256OfFile(const std::string& path, std::string* error) {
    return OfFile<32>(EVP_sha256(), path, error);
}

std::string ToHex(const std::uint8_t* data, std::size_t size, HexCase letters) {
    const char* digits = letters == HexCase::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: the byte 0x3A becomes "3a" in lower case and "3A" in upper case.
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0F]);
    }
    return out;
}

}  // namespace citadel::crypto

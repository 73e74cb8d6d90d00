/*
 * Reads whole files under a byte limit and measures how deeply JSON text nests. Open yields an
 * object that owns the descriptor, ReadAll reads through it, and ReadRegularFile chains the two,
 * passing on the reason of whichever step failed. The nesting check is independent of the file
 * code.
 */
#include "platform/engine/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace citadel::engine {
namespace {

void SetError(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
}

}  // namespace

std::optional<RegularFile> RegularFile::Open(const std::string& path, std::string* error) {
    // O_NONBLOCK: opening a FIFO without a writer (or some devices) would
    // block here; a regular file ignores the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetError(error, std::strerror(errno));
        return std::nullopt;
    }
    // Owns the descriptor from here on, so each return below closes it.
    RegularFile file(fd, 0);
    struct stat info {};
    // Asks the descriptor, not the path, so the file checked is the one later read even if the
    // path is replaced.
    if (::fstat(fd, &info) != 0) {
        SetError(error, std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        SetError(error, "not a regular file");
        return std::nullopt;
    }
    file._size = static_cast<std::uint64_t>(info.st_size);
    return file;
}

// The source is left with -1, which its destructor skips; otherwise the descriptor would be closed
// twice.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : _fd(std::exchange(other._fd, -1)), _size(other._size) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (_fd >= 0) ::close(_fd);
        _fd = std::exchange(other._fd, -1);
        _size = other._size;
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (_fd >= 0) ::close(_fd);
}

std::optional<std::string> RegularFile::ReadAll(std::size_t maxBytes, std::string* error) const {
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
    if (_size > maxBytes) {
        SetError(error, tooLarge);
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(_size));
    // The limit holds for what is read, too: the file may grow meanwhile.
    char buffer[1 << 16];
    for (;;) {
        // Reading at an explicit offset leaves the descriptor's position alone, so a repeated
        // ReadAll starts at byte 0 again.
        const ssize_t n = ::pread(_fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetError(error, std::strerror(errno));
            return std::nullopt;
        }
        if (n == 0) return bytes;
        // The subtraction cannot wrap, as bytes never exceeds maxBytes. With a limit of 100 and 90
        // bytes held, a read of 10 passes and one of 11 is refused.
        if (static_cast<std::size_t>(n) > maxBytes - bytes.size()) {
            SetError(error, tooLarge);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string* error) {
    auto file = RegularFile::Open(path, error);
    if (!file) return std::nullopt;
    return file->ReadAll(maxBytes, error);
}

bool JsonDepthWithin(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                // With maxDepth 2, "[[1]]" passes and "[[[" fails at its third bracket.
                if (++depth > maxDepth) return false;
                break;
            case ']':
            case '}':
                // A stray closer at depth 0 must not wrap the unsigned count.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return true;
}

}  // namespace citadel::engine

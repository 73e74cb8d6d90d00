#include "platform/bundle/MappedFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace citadel::bundle {

namespace {

std::unique_ptr<MappedFile> Refuse(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return nullptr;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return _fd; }

private:
    int _fd;
};

}  // namespace

std::unique_ptr<MappedFile> MappedFile::Open(const std::string& path, std::string* error) {
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return Refuse(error, std::strerror(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return Refuse(error, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return Refuse(error, "not a regular file");
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) return std::unique_ptr<MappedFile>(new MappedFile(nullptr, 0));
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data == MAP_FAILED) return Refuse(error, std::strerror(errno));
    return std::unique_ptr<MappedFile>(new MappedFile(data, size));
}

MappedFile::~MappedFile() {
    if (_data) ::munmap(const_cast<void*>(_data), _size);
}

}  // namespace citadel::bundle

/*
 * Maps a whole regular file read-only and unmaps it in the destructor. Failures go through Refuse,
 * which passes on the reason and returns null.
 */
#include "platform/bundle/MappedFile.h"

#include <cerrno>
#include <cstring>

#include <sys/mman.h>

#include "platform/engine/RegularFile.h"

namespace citadel::bundle {

namespace {

std::unique_ptr<MappedFile> Refuse(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return nullptr;
}

}  // namespace

std::unique_ptr<MappedFile> MappedFile::Open(const std::string& path, std::string* error) {
    std::string reason;
    const auto file = engine::RegularFile::Open(path, &reason);
    if (!file) return Refuse(error, reason);
    const auto size = static_cast<std::size_t>(file->size());
    // mmap rejects a length of zero, so an empty file gets a null pointer, which the destructor
    // skips.
    if (size == 0) return std::unique_ptr<MappedFile>(new MappedFile(nullptr, 0));
    // The mapping outlives its descriptor, so the open file need not be kept.
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file->fd(), 0);
    if (data == MAP_FAILED) return Refuse(error, std::strerror(errno));
    return std::unique_ptr<MappedFile>(new MappedFile(data, size));
}

MappedFile::~MappedFile() {
    if (_data) ::munmap(const_cast<void*>(_data), _size);
}

}  // namespace citadel::bundle

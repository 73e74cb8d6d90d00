// A read-only memory map of a whole file; unmapped with the object. An empty
// file maps to an empty view.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace citadel::bundle {

class MappedFile {
public:
    // nullptr when the file cannot be opened or mapped (missing, a folder,
    // unreadable). `error` gets the reason.
    static std::unique_ptr<MappedFile> Open(const std::string& path, std::string* error = nullptr);

    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return {static_cast<const char*>(_data), _size}; }

private:
    MappedFile(const void* data, std::size_t size) : _data(data), _size(size) {}

    const void* _data;
    std::size_t _size;
};

}  // namespace citadel::bundle

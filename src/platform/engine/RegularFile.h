// Files named by outside input (bundles, configurations, catalogues) are
// opened without blocking and refused unless they are regular files: a FIFO
// or a device named where a file belongs would otherwise block open() or
// read() for ever, or never end. The size limits of the texts the framework
// parses live here too, so that a huge input is refused before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace citadel::engine {

// Largest configuration file accepted (1 MiB; real ones are a few hundred bytes).
inline constexpr std::size_t kMaxConfigFileBytes = std::size_t{1} << 20;
// Largest catalogue text accepted: the remote version catalogue, the package
// bundle list, label tables (64 MiB, several hundred thousand lines).
inline constexpr std::size_t kMaxCatalogueFileBytes = std::size_t{64} << 20;
// Deepest nesting of arrays and objects in a JSON text the framework parses
// into a document (configuration, packet bodies, label tables).
inline constexpr std::size_t kMaxJsonDepth = 64;

// An open regular file, closed on destruction.
class RegularFile {
public:
    // Opens `path` for reading. nullopt with the reason in `error` when it
    // cannot be opened or is not a regular file (after following links).
    static std::optional<RegularFile> Open(const std::string& path, std::string* error = nullptr);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    int fd() const { return _fd; }
    std::uint64_t size() const { return _size; }

    // The whole content; nullopt with the reason in `error` when the file is
    // larger than `maxBytes` or a read fails.
    std::optional<std::string> ReadAll(std::size_t maxBytes, std::string* error = nullptr) const;

private:
    RegularFile(int fd, std::uint64_t size) : _fd(fd), _size(size) {}
    int _fd = -1;
    std::uint64_t _size = 0;
};

// Open and ReadAll in one.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string* error = nullptr);

// Whether no array or object in `text` nests deeper than `maxDepth`. A
// linear scan of the brackets outside strings that allocates nothing, so it
// runs before a parser builds anything; it says nothing about validity.
bool JsonDepthWithin(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

}  // namespace citadel::engine

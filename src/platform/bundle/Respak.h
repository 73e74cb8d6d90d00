// The ".respak" bundle container. A file is a fixed 40-byte header, an index
// of named, typed assets sorted by name, and the asset bytes:
//
//   header  magic "RESPAK\x1a\n", format version, asset count, index size,
//           index CRC-32, data size, flags, header CRC-32 (little-endian)
//   index   bundle name, then per asset: name, type, offset, size, CRC-32
//   data    the asset bytes, each at its offset from the start of the data
//
// Parsing checks the header CRC, the index CRC, every length against its
// bound and every asset range against the data size, and that the file is
// exactly as long as the header says, before anything is used. Asset bytes
// are checked against their CRC when the asset is read, so opening a large
// bundle costs the index only. The full layout is in docs/respak-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace citadel::bundle {

inline constexpr std::string_view kRespakMagic{"RESPAK\x1a\n", 8};
inline constexpr std::uint32_t kRespakVersion = 1;
inline constexpr std::size_t kRespakHeaderSize = 40;

inline constexpr std::size_t kMaxAssets = 65536;
inline constexpr std::size_t kMaxNameLength = 1024;
inline constexpr std::size_t kMaxTypeLength = 64;
inline constexpr std::size_t kMaxIndexSize = 16u << 20;
inline constexpr std::uint64_t kMaxDataSize = std::uint64_t{1} << 40;

struct RespakEntry {
    std::string_view name;  // lower-case, relative, '/'-separated, no extension
    std::string_view type;  // the source file's extension without '.', may be empty
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// A parsed, validated view over the bytes of one bundle file. The views point
// into those bytes; they stay valid as long as the bytes do.
struct RespakIndex {
    std::string_view bundleName;
    std::vector<RespakEntry> entries;  // strictly ascending by name
    std::string_view data;

    // The asset named exactly `name`, else the first one whose last path
    // segment is `name`; nullptr when none.
    const RespakEntry* Find(std::string_view name) const;

    // The asset's bytes (unchecked view).
    std::string_view Bytes(const RespakEntry& entry) const { return data.substr(entry.offset, entry.size); }

    // Whether the asset's bytes match their CRC-32.
    bool Verify(const RespakEntry& entry) const;
};

// Validates and indexes a whole bundle file. On failure returns nullopt and,
// when `error` is given, a short reason ("bad magic", "index CRC mismatch").
std::optional<RespakIndex> ParseRespak(std::string_view file, std::string* error = nullptr);

// CRC-32 (the zlib polynomial) of `bytes`.
std::uint32_t Crc32(std::string_view bytes);

// A valid asset or bundle name: 1..kMaxNameLength bytes, no upper-case ASCII,
// no control characters, no backslash.
bool IsValidAssetName(std::string_view name);

}  // namespace citadel::bundle

/*
 * Validates a bundle file and builds the index that lookups and CRC checks run on. ParseRespak
 * works from the outside in: size and magic, header CRC, limits, total size, index CRC, then the
 * entries one by one, and the first failure ends it with a reason. Asset contents are not checked
 * here; RespakIndex::Verify does that for one entry at a time. Fields are read through Reader,
 * whose failure sticks, so a group of reads needs a single check afterwards.
 */
#include "platform/bundle/Respak.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <zlib.h>

namespace citadel::bundle {

namespace {

// Reads little-endian fields from a bounded view; any read past the end
// marks the reader as failed and yields zeros.
class Reader {
public:
    explicit Reader(std::string_view bytes) : _bytes(bytes) {}

    bool ok() const { return _ok; }
    std::size_t remaining() const { return _ok ? _bytes.size() - _pos : 0; }

    // The lowest byte comes first: the bytes 34 12 (hex) at width 2 give 0x1234. Width may be at
    // most 8, the size of the result.
    std::uint64_t Uint(std::size_t width) {
        if (!Need(width)) return 0;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value |= std::uint64_t{static_cast<unsigned char>(_bytes[_pos + i])} << (8 * i);
        _pos += width;
        return value;
    }

    std::string_view Bytes(std::size_t length) {
        if (!Need(length)) return {};
        const auto view = _bytes.substr(_pos, length);
        _pos += length;
        return view;
    }

private:
    // Compares by subtraction because _pos never exceeds the size, whereas _pos + n could wrap for
    // a huge n. Once failed, later reads fail too, even those that would fit.
    bool Need(std::size_t n) {
        if (!_ok || _bytes.size() - _pos < n) _ok = false;
        return _ok;
    }

    std::string_view _bytes;
    std::size_t _pos = 0;
    bool _ok = true;
};

bool Fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

// The nullopt_t result converts to an empty optional, so ParseRespak can report and return in one
// statement.
std::nullopt_t Reject(std::string* error, const char* reason) {
    Fail(error, reason);
    return std::nullopt;
}

std::string_view LastSegment(std::string_view name) {
    const auto slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// An empty type passes, as all_of holds for no characters. Spaces, control characters below them,
// slashes and upper-case letters are refused.
bool IsValidType(std::string_view type) {
    if (type.size() > kMaxTypeLength) return false;
    return std::all_of(type.begin(), type.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u != '/' && u != '\\' && !(u >= 'A' && u <= 'Z');
    });
}

// Besides its name and type an entry takes 2 + 1 + 8 + 8 + 4 = 23 bytes, so "a/b" of type "lua"
// occupies 29. The caller must have limited count already, because it sets the size of the
// reservation.
bool ParseEntries(Reader& index, std::size_t count, std::uint64_t dataSize, RespakIndex& out, std::string* error) {
    out.entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        RespakEntry entry;
        const auto nameLength = static_cast<std::size_t>(index.Uint(2));
        entry.name = index.Bytes(nameLength);
        const auto typeLength = static_cast<std::size_t>(index.Uint(1));
        entry.type = index.Bytes(typeLength);
        entry.offset = index.Uint(8);
        entry.size = index.Uint(8);
        entry.crc = static_cast<std::uint32_t>(index.Uint(4));
        // Has to come before the fields are judged, since a short read leaves zeros and empty
        // views in them.
        if (!index.ok()) return Fail(error, "index truncated");
        if (!IsValidAssetName(entry.name)) return Fail(error, "bad asset name");
        if (!IsValidType(entry.type)) return Fail(error, "bad asset type");
        // Testing the offset first keeps the subtraction from wrapping. With 100 data bytes,
        // offset 90 and size 20, only 10 bytes remain and the entry is refused.
        if (entry.offset > dataSize || entry.size > dataSize - entry.offset)
            return Fail(error, "asset outside the data");
        // Strictly ascending names rule out duplicates and are what the binary search in Find
        // relies on.
        if (!out.entries.empty() && !(out.entries.back().name < entry.name))
            return Fail(error, "index not sorted or names repeated");
        out.entries.push_back(entry);
    }
    if (index.remaining() != 0) return Fail(error, "index has trailing bytes");
    return true;
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes) {
    // With a null buffer zlib returns the starting value for a new checksum.
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        // zlib takes the length as uInt, which can be narrower than size_t, so longer input goes
        // through in pieces that carry the running checksum along.
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(left, std::numeric_limits<uInt>::max()));
        crc = crc32(crc, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

// Slashes are allowed, as are bytes from 0x80 up, so UTF-8 names pass.
bool IsValidAssetName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u != 0x7f && u != '\\' && !(u >= 'A' && u <= 'Z');
    });
}

const RespakEntry* RespakIndex::Find(std::string_view name) const {
    const auto it = std::lower_bound(entries.begin(), entries.end(), name,
                                     [](const RespakEntry& e, std::string_view n) { return e.name < n; });
    if (it != entries.end() && it->name == name) return &*it;
    // No exact match, so this scans for the last segment. In sorted order "a/main" wins over
    // "b/main" for "main"; a query containing a slash cannot match here.
    for (const auto& entry : entries)
        if (LastSegment(entry.name) == name) return &entry;
    return nullptr;
}

bool RespakIndex::Verify(const RespakEntry& entry) const {
    return Crc32(Bytes(entry)) == entry.crc;
}

std::optional<RespakIndex> ParseRespak(std::string_view file, std::string* error) {
    // Everything below depends on this: the header reads fit, and subtracting the header size from
    // the file size cannot wrap.
    if (file.size() < kRespakHeaderSize) return Reject(error, "shorter than the header");
    if (file.substr(0, kRespakMagic.size()) != kRespakMagic) return Reject(error, "bad magic");

    Reader header(file.substr(0, kRespakHeaderSize));
    header.Bytes(kRespakMagic.size());
    const auto version = header.Uint(4);
    const auto count = header.Uint(4);
    const auto indexSize = header.Uint(4);
    const auto indexCrc = header.Uint(4);
    const auto dataSize = header.Uint(8);
    const auto flags = header.Uint(4);
    const auto headerCrc = header.Uint(4);

    // The checksum covers the header except its last four bytes, which hold the checksum itself.
    // The other fields are not acted on until it matches.
    if (Crc32(file.substr(0, kRespakHeaderSize - 4)) != headerCrc) return Reject(error, "header CRC mismatch");
    if (version != kRespakVersion) return Reject(error, "unknown format version");
    if (flags != 0) return Reject(error, "unknown flags");
    if (count > kMaxAssets) return Reject(error, "too many assets");
    if (indexSize > kMaxIndexSize) return Reject(error, "index too large");
    if (dataSize > kMaxDataSize) return Reject(error, "data too large");
    // Requiring equality refuses a truncated file as well as extra bytes at the end.
    if (file.size() - kRespakHeaderSize != indexSize + dataSize) return Reject(error, "file size does not match the header");

    const auto indexBytes = file.substr(kRespakHeaderSize, indexSize);
    if (Crc32(indexBytes) != indexCrc) return Reject(error, "index CRC mismatch");

    RespakIndex out;
    // Entry offsets count from here, not from the start of the file.
    out.data = file.substr(kRespakHeaderSize + indexSize);
    Reader index(indexBytes);
    const auto nameLength = static_cast<std::size_t>(index.Uint(2));
    out.bundleName = index.Bytes(nameLength);
    if (!index.ok()) return Reject(error, "index truncated");
    // A bundle may be nameless, but a name that is present follows the rules for asset names.
    if (!out.bundleName.empty() && !IsValidAssetName(out.bundleName)) return Reject(error, "bad bundle name");
    if (!ParseEntries(index, static_cast<std::size_t>(count), dataSize, out, error)) return std::nullopt;
    return out;
}

}  // namespace citadel::bundle

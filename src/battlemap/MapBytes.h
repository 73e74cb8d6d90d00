// Little-endian reads from map data. Callers check the bounds first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace GameFramework {

// Each byte passes through unsigned char because plain char may be signed: 0xFF would otherwise
// widen to 0xFFFFFFFF and swamp the higher bytes. Bytes 2C 01 00 00 give 300.
inline std::uint32_t ReadUInt32LE(std::string_view data, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 3])) << 24;
}

// Keeps the bit pattern, so four FF bytes give -1.
inline std::int32_t ReadInt32LE(std::string_view data, std::size_t at) {
    return static_cast<std::int32_t>(ReadUInt32LE(data, at));
}

// The final cast restores the sign: FE FF is 65534 unsigned and -2 here.
inline std::int16_t ReadInt16LE(std::string_view data, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(data[at])) |
                                     static_cast<std::uint16_t>(static_cast<unsigned char>(data[at + 1])) << 8);
}

}  // namespace GameFramework

/*
 * Encodes values by appending them to _out, a format byte first and then any payload, with
 * multi-byte numbers in big-endian order. Lengths and counts pass through LengthHeader, integers
 * through UInt and Int, and both routes pick the shortest form that fits. Array and map headers
 * carry only a count, so the caller must append exactly that many elements or key/value pairs
 * next.
 */
#include "net/MessagePack.h"

#include <cstring>

namespace GameFramework::Net {

void MessagePackWriter::BigEndian(std::uint64_t value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) Byte(static_cast<std::uint8_t>(value >> shift));
}

// fixLimit 0 means the type has no "fix" form (binary).
void MessagePackWriter::LengthHeader(std::uint32_t size, std::uint8_t fix, std::uint8_t fixLimit,
                                     std::uint8_t b8, std::uint8_t b16, std::uint8_t b32) {
    // The size shares a byte with the tag: a 5-byte string gives 0xA0 | 5 = 0xA5. Arrays and maps
    // pass b8 = 0 because they have no 8-bit form, so 16 elements go straight to b16.
    if (size < fixLimit) {
        Byte(static_cast<std::uint8_t>(fix | size));
    } else if (b8 != 0 && size <= 0xFFu) {
        Byte(b8);
        Byte(static_cast<std::uint8_t>(size));
    } else if (size <= 0xFFFFu) {
        Byte(b16);
        BigEndian(size, 2);
    } else {
        Byte(b32);
        BigEndian(size, 4);
    }
}

void MessagePackWriter::Nil() { Byte(0xC0); }
void MessagePackWriter::Bool(bool value) { Byte(value ? 0xC3 : 0xC2); }

void MessagePackWriter::UInt(std::uint64_t value) {
    if (value <= 0x7F) {
        Byte(static_cast<std::uint8_t>(value));
    } else if (value <= 0xFF) {
        Byte(0xCC);
        BigEndian(value, 1);
    } else if (value <= 0xFFFF) {
        Byte(0xCD);
        BigEndian(value, 2);
    } else if (value <= 0xFFFFFFFFu) {
        Byte(0xCE);
        BigEndian(value, 4);
    } else {
        Byte(0xCF);
        BigEndian(value, 8);
    }
}

void MessagePackWriter::Int(std::int64_t value) {
    if (value >= 0) return UInt(static_cast<std::uint64_t>(value));
    const auto bits = static_cast<std::uint64_t>(value);
    // The low byte of -32 to -1 is 0xE0 to 0xFF, which is already the complete one-byte form; -33
    // needs 0xD0 and then 0xDF.
    if (value >= -32) {
        Byte(static_cast<std::uint8_t>(bits));
    } else if (value >= INT8_MIN) {
        Byte(0xD0);
        BigEndian(bits, 1);
    } else if (value >= INT16_MIN) {
        Byte(0xD1);
        BigEndian(bits, 2);
    } else if (value >= INT32_MIN) {
        Byte(0xD2);
        BigEndian(bits, 4);
    } else {
        Byte(0xD3);
        BigEndian(bits, 8);
    }
}

void MessagePackWriter::Double(double value) {
    std::uint64_t bits = 0;
    // Copying the bits avoids the undefined behaviour of reading a double through an integer
    // pointer.
    std::memcpy(&bits, &value, sizeof bits);
    Byte(0xCB);
    BigEndian(bits, 8);
}

void MessagePackWriter::String(std::string_view text) {
    LengthHeader(static_cast<std::uint32_t>(text.size()), 0xA0, 32, 0xD9, 0xDA, 0xDB);
    _out.insert(_out.end(), text.begin(), text.end());
}

void MessagePackWriter::Binary(const std::uint8_t* data, std::size_t size) {
    LengthHeader(static_cast<std::uint32_t>(size), 0, 0, 0xC4, 0xC5, 0xC6);
    _out.insert(_out.end(), data, data + size);
}

void MessagePackWriter::ArrayHeader(std::uint32_t count) { LengthHeader(count, 0x90, 16, 0, 0xDC, 0xDD); }
void MessagePackWriter::MapHeader(std::uint32_t count) { LengthHeader(count, 0x80, 16, 0, 0xDE, 0xDF); }

}  // namespace GameFramework::Net

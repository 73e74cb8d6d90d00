// A small MessagePack encoder: enough for the values the client puts in a
// body of its own (nil, booleans, integers, doubles, text, byte arrays, and
// array and map headers followed by their elements).
#pragma once

#include <cstdint>
#include <string_view>

#include "net/Bytes.h"

namespace GameFramework::Net {

class MessagePackWriter {
public:
    void Nil();
    void Bool(bool value);
    void Int(std::int64_t value);
    void UInt(std::uint64_t value);
    void Double(double value);
    void String(std::string_view text);
    void Binary(const std::uint8_t* data, std::size_t size);
    // Followed by `count` elements (arrays) or `count` key/value pairs (maps).
    void ArrayHeader(std::uint32_t count);
    void MapHeader(std::uint32_t count);

    const Bytes& bytes() const { return _out; }
    Bytes Take() { return std::move(_out); }

private:
    void Byte(std::uint8_t b) { _out.push_back(b); }
    void BigEndian(std::uint64_t value, int width);
    void LengthHeader(std::uint32_t size, std::uint8_t fix, std::uint8_t fixLimit, std::uint8_t b8,
                      std::uint8_t b16, std::uint8_t b32);

    Bytes _out;
};

}  // namespace GameFramework::Net

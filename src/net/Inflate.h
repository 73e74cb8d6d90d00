// Inflating compressed bodies: one zlib stream (RFC 1950) per body. The
// output is bounded: a stream that would inflate beyond `limit` bytes is a
// failure, so a peer cannot make us allocate whatever it asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "net/Bytes.h"

namespace GameFramework::Net {

// Raised for a damaged stream, a missing zlib header or too much output.
class InflateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Through zlib's inflater, in blocks of 2048 bytes. Throws InflateError.
Bytes InflateZlib(const std::uint8_t* data, std::size_t size, std::size_t limit);

// Through libdeflate's one-shot decompressor; the same bytes as InflateZlib.
// With `expected` (the inflated size, when the caller knows it) straight
// into the result; otherwise into a per-thread buffer that grows by
// doubling up to `limit` and is kept for the next body. Falls back to
// InflateZlib when the build has no libdeflate. Throws InflateError.
Bytes InflateDeflateLib(const std::uint8_t* data, std::size_t size, std::size_t limit, std::size_t expected = 0);

// The inflater the decoder uses (the faster of the two in bench/net).
inline Bytes InflateBody(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    return InflateDeflateLib(data, size, limit);
}

// Compresses `data` as one zlib stream (the reference server and tests).
Bytes DeflateZlib(const std::uint8_t* data, std::size_t size, int level = 6);

}  // namespace GameFramework::Net

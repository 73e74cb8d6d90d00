#include "net/Inflate.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include <zlib.h>

#ifdef CITADEL_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace GameFramework::Net {

namespace {

constexpr std::size_t kBlock = 2048;

struct InflateStream {
    z_stream z{};
    bool open = false;
    ~InflateStream() {
        if (open) inflateEnd(&z);
    }
};

std::string ZlibMessage(const z_stream& z, int rc) {
    return std::string("inflate failed: ") + (z.msg ? z.msg : zError(rc));
}

std::string TooLarge(std::size_t limit) {
    return "inflated body exceeds the limit of " + std::to_string(limit) + " bytes";
}

}  // namespace

Bytes InflateZlib(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    InflateStream s;
    // windowBits 15 without +32: only the zlib wrapper is accepted, no gzip, no raw.
    int rc = inflateInit2(&s.z, 15);
    if (rc != Z_OK) throw InflateError(ZlibMessage(s.z, rc));
    s.open = true;
    s.z.next_in = const_cast<Bytef*>(data);
    s.z.avail_in = static_cast<uInt>(std::min<std::size_t>(size, UINT32_MAX));

    Bytes out;
    std::uint8_t block[kBlock];
    for (;;) {
        s.z.next_out = block;
        s.z.avail_out = kBlock;
        rc = inflate(&s.z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            if (rc == Z_BUF_ERROR) throw InflateError("inflate failed: truncated stream");
            throw InflateError(ZlibMessage(s.z, rc));
        }
        const std::size_t produced = kBlock - s.z.avail_out;
        if (out.size() + produced > limit) throw InflateError(TooLarge(limit));
        out.insert(out.end(), block, block + produced);
        if (rc == Z_STREAM_END) return out;
        if (produced == 0 && s.z.avail_in == 0) throw InflateError("inflate failed: truncated stream");
    }
}

#ifdef CITADEL_HAVE_LIBDEFLATE
namespace {

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor& Decompressor() {
    // One decompressor per thread: each connection decodes on its own thread.
    thread_local std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) throw InflateError("inflate failed: out of memory");
    return *decompressor;
}

// One attempt into `capacity` bytes at `out`: the inflated size, or nothing
// when it did not fit. Trailing bytes after the stream are ignored, as zlib does.
std::optional<std::size_t> InflateInto(const std::uint8_t* data, std::size_t size, std::uint8_t* out,
                                       std::size_t capacity) {
    std::size_t actual = 0;
    std::size_t consumed = 0;
    const libdeflate_result rc =
        libdeflate_zlib_decompress_ex(&Decompressor(), data, size, out, capacity, &consumed, &actual);
    if (rc == LIBDEFLATE_SUCCESS) return actual;
    if (rc != LIBDEFLATE_INSUFFICIENT_SPACE) throw InflateError("inflate failed: damaged zlib stream");
    return std::nullopt;
}

// Bodies up to this size inflate into a scratch buffer kept per thread, so
// the common case is one attempt and one copy of exactly the inflated bytes;
// a failed attempt (the expensive part: the whole body is inflated again)
// happens only when a body is larger than every one before it.
constexpr std::size_t kKeptScratch = std::size_t{1} << 20;
constexpr std::size_t kFirstScratch = std::size_t{256} << 10;

}  // namespace
#endif

Bytes InflateDeflateLib(const std::uint8_t* data, std::size_t size, std::size_t limit, std::size_t expected) {
#ifdef CITADEL_HAVE_LIBDEFLATE
    if (expected > 0 && expected <= limit) {
        // The caller knows the size: inflate straight into the result.
        Bytes out(expected);
        if (const auto actual = InflateInto(data, size, out.data(), expected)) {
            out.resize(*actual);
            return out;
        }
    }
    thread_local Bytes scratch;
    if (scratch.empty()) scratch.resize(std::min(kFirstScratch, limit));
    Bytes large;
    Bytes* buffer = &scratch;
    for (;;) {
        const std::size_t capacity = std::min(buffer->size(), limit);
        if (const auto actual = InflateInto(data, size, buffer->data(), capacity))
            return Bytes(buffer->begin(), buffer->begin() + static_cast<std::ptrdiff_t>(*actual));
        if (capacity >= limit) throw InflateError(TooLarge(limit));
        const std::size_t grown = capacity > limit / 2 ? limit : capacity * 2;
        if (grown > kKeptScratch) buffer = &large;
        buffer->resize(grown);
    }
#else
    (void)expected;
    return InflateZlib(data, size, limit);
#endif
}

Bytes DeflateZlib(const std::uint8_t* data, std::size_t size, int level) {
    uLongf bound = compressBound(static_cast<uLong>(size));
    Bytes out(bound);
    const int rc = compress2(out.data(), &bound, data, static_cast<uLong>(size), level);
    if (rc != Z_OK) throw InflateError(std::string("deflate failed: ") + zError(rc));
    out.resize(bound);
    return out;
}

}  // namespace GameFramework::Net

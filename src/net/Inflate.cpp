#include "net/Inflate.h"

#include <algorithm>
#include <memory>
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

Bytes InflateDeflateLib(const std::uint8_t* data, std::size_t size, std::size_t limit) {
#ifdef CITADEL_HAVE_LIBDEFLATE
    struct Free {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    // One decompressor per thread: each connection decodes on its own thread.
    thread_local std::unique_ptr<libdeflate_decompressor, Free> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) throw InflateError("inflate failed: out of memory");

    Bytes out;
    std::size_t capacity = std::min<std::size_t>(limit, std::max<std::size_t>(size * 4, 256));
    for (;;) {
        out.resize(capacity);
        std::size_t actual = 0;
        std::size_t consumed = 0;  // asked for so that trailing bytes are ignored, as zlib does
        const libdeflate_result rc = libdeflate_zlib_decompress_ex(decompressor.get(), data, size, out.data(),
                                                                   capacity, &consumed, &actual);
        if (rc == LIBDEFLATE_SUCCESS) {
            out.resize(actual);
            return out;
        }
        if (rc != LIBDEFLATE_INSUFFICIENT_SPACE) throw InflateError("inflate failed: damaged zlib stream");
        if (capacity >= limit) throw InflateError(TooLarge(limit));
        capacity = capacity > limit / 2 ? limit : capacity * 2;
    }
#else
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

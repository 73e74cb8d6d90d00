// The per-packet key stream: every body is XORed with key bytes derived from
// the packet's cmd, stamp and body length and the modulus M that client and
// server share (the build setting "packet_key_modulus").
//
// The stream is defined on signed 32-bit values that wrap and a "mod" that
// truncates toward zero (so it can be negative); net/detail/KeyStream.h
// says how it is computed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/Bytes.h"

namespace GameFramework::Net {

class PacketCipher {
public:
    // M from the build settings, read once. A missing or non-positive value
    // is logged (without the value) and replaced by 1 so nothing divides by 0.
    static std::int32_t KeyModulus();
    // Replaces M (tests, the reference server's --settings).
    static void SetKeyModulus(std::int32_t modulus);

    // The `needKeylen` key bytes; empty for needKeylen <= 0.
    static Bytes GetKey(std::int32_t cmd, std::int32_t stamp, std::int32_t needKeylen);

    // XORs the first `needKeylen` bytes of `data` in place with the key.
    // The same call enciphers and deciphers. With `needKeylen` above `size`
    // only the first `size` bytes of that key are used.
    static void Encrypt(std::int32_t cmd, std::int32_t stamp, std::int32_t needKeylen,
                        std::uint8_t* data, std::size_t size);
    static void Encrypt(std::int32_t cmd, std::int32_t stamp, std::int32_t needKeylen, Bytes& data) {
        Encrypt(cmd, stamp, needKeylen, data.data(), data.size());
    }

    // One Encrypt call's arguments.
    struct Job {
        std::int32_t cmd;
        std::int32_t stamp;
        std::int32_t needKeylen;
        std::uint8_t* data;
        std::size_t size;
    };
    // The same as Encrypt for each job, several packets' key streams run
    // side by side: each stream is one long chain of dependent steps, and a
    // processor core can work on a few such chains at once. Groups of three
    // to eight run in the lanes of one vector register where the processor
    // has AVX-512, the rest interleaved on scalar registers; the bytes are
    // the same either way.
    static void EncryptMany(Job* jobs, std::size_t count);
    // Whether EncryptMany may use the vector lanes (it may by default); off,
    // it runs the scalar streams, so that tests and benchmarks can compare.
    static void AllowVectorLanes(bool allowed);
};

}  // namespace GameFramework::Net

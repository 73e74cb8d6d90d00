// One packet waiting to be sent. Its wire bytes (13-byte header, enciphered
// body) are computed once, on first use, however often it is sent.
#pragma once

#include <array>
#include <cstdint>

#include "net/Bytes.h"

namespace GameFramework::Net {

class SendPackData {
public:
    SendPackData() = default;
    SendPackData(std::int32_t cmd_, std::int32_t stamp_, OptionalBytes data_)
        : cmd(cmd_), stamp(stamp_), data(std::move(data_)) {}

    // transData, computed first when it is none.
    const Bytes& ToByte();

    // The wire bytes of a packet with command `cmd`, body `bs` (none: the
    // default body) and stamp `res`. `bs` is taken by value and enciphered
    // in place.
    static Bytes TransBytes(std::int32_t cmd, OptionalBytes bs, std::int32_t res);

    // The MessagePack encoding of an empty map, the body of a packet sent
    // without one.
    static const Bytes& defaultPack();
    static std::size_t defaultPackLen() { return defaultPack().size(); }

    // The heartbeat's wire bytes: cmd 266, stamp 0, the default body.
    static const Bytes& headPackBytes();
    static constexpr std::int32_t HEARTBEAT_CMD = 266;

    std::int32_t cmd = 0;
    std::int32_t stamp = 0;
    OptionalBytes data;
    OptionalBytes transData;
};

// The four big-endian bytes of `val`.
std::array<std::uint8_t, 4> IntToBigEndian(std::int32_t val);

}  // namespace GameFramework::Net

/*
 * Builds the wire form of outgoing packets: the body is enciphered first, then a header of
 * big-endian fields is put before it. ToByte caches the result per packet, while the default body
 * and the heartbeat are each built once and shared.
 */
#include "net/SendPackData.h"

#include <algorithm>

#include "net/MessagePack.h"
#include "net/PacketCipher.h"
#include "net/TcpBuffer.h"

namespace GameFramework::Net {

std::array<std::uint8_t, 4> IntToBigEndian(std::int32_t val) {
    const auto bits = static_cast<std::uint32_t>(val);
    return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

const Bytes& SendPackData::defaultPack() {
    static const Bytes pack = [] {
        MessagePackWriter writer;
        writer.MapHeader(0);
        return writer.Take();
    }();
    return pack;
}

const Bytes& SendPackData::headPackBytes() {
    static const Bytes bytes = TransBytes(HEARTBEAT_CMD, std::nullopt, 0);
    return bytes;
}

Bytes SendPackData::TransBytes(std::int32_t cmd, OptionalBytes bs, std::int32_t res) {
    Bytes body = bs ? std::move(*bs) : defaultPack();
    const auto length = static_cast<std::uint32_t>(body.size());
    // The length is part of the key, so it must be the final body length, the same one the
    // receiver derives from the header.
    PacketCipher::Encrypt(cmd, res, static_cast<std::int32_t>(length), body);

    std::array<std::uint8_t, TcpBuffer::HEAD_SIZE> head{};
    const auto put = [&head](std::size_t offset, std::int32_t value) {
        const auto b = IntToBigEndian(value);
        std::copy(b.begin(), b.end(), head.begin() + static_cast<std::ptrdiff_t>(offset));
    };
    // The size field counts cmd, stamp, flag and body but not its own four bytes: the one-byte
    // default body gives 10, for 14 bytes on the wire.
    put(0, static_cast<std::int32_t>(length + 9u));
    put(4, cmd);
    put(8, res);
    head[12] = 0;
    // The enciphered body becomes the wire bytes, the header put before it.
    Bytes wire = std::move(body);
    wire.insert(wire.begin(), head.begin(), head.end());
    return wire;
}

const Bytes& SendPackData::ToByte() {
    // Once cached, later changes to cmd, stamp or data no longer reach the wire bytes.
    if (!transData) transData = TransBytes(cmd, data, stamp);
    return *transData;
}

}  // namespace GameFramework::Net

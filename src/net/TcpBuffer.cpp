#include "net/TcpBuffer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>

#include "diagnostics/Logger.h"

#include "net/Inflate.h"
#include "net/PacketCipher.h"
#include "net/TcpClientBase.h"
#include "platform/engine/BuildSettings.h"

namespace GameFramework::Net {

namespace {

// A limit on outside input: the build setting `key` when it is set (a
// positive number of bytes), else `fallback`; read on first use, replaced by
// the setters.
class Limit {
public:
    constexpr Limit(const char* key, std::size_t fallback) : _key(key), _fallback(fallback) {}
    std::size_t Get() {
        std::size_t value = _value.load(std::memory_order_relaxed);
        if (value == 0) {
            value = FromSettings();
            std::size_t expected = 0;
            if (!_value.compare_exchange_strong(expected, value)) value = expected;
        }
        return value;
    }
    void Set(std::size_t bytes) { _value.store(std::max<std::size_t>(bytes, 1), std::memory_order_relaxed); }

private:
    std::size_t FromSettings() const {
        const std::optional<std::string> text = citadel::engine::BuildSettings::Find(_key);
        if (!text) return _fallback;
        std::size_t value = 0;
        const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (ec != std::errc() || end != text->data() + text->size() || value == 0) {
            Logger::LogError("TcpBuffer: build setting {0} is not a positive number of bytes; using {1}", _key,
                             static_cast<std::uint64_t>(_fallback));
            return _fallback;
        }
        return value;
    }

    const char* _key;
    std::size_t _fallback;
    std::atomic<std::size_t> _value{0};
};

Limit g_maxPacketSize{"packet_max_size", 4u * 1024u * 1024u};
Limit g_maxInflatedSize{"packet_max_inflated_size", 16u * 1024u * 1024u};

// One call stops after this many reads, so that a peer that never pauses
// cannot keep the network thread from sending and heart-beating.
constexpr int kMaxReadsPerCall = 64;

}  // namespace

std::size_t TcpBuffer::maxPacketSize() { return g_maxPacketSize.Get(); }
void TcpBuffer::SetMaxPacketSize(std::size_t bytes) { g_maxPacketSize.Set(bytes); }
std::size_t TcpBuffer::maxInflatedSize() { return g_maxInflatedSize.Get(); }
void TcpBuffer::SetMaxInflatedSize(std::size_t bytes) { g_maxInflatedSize.Set(bytes); }

TcpBuffer::TcpBuffer(TcpClientBase& owner) : tcp(owner) {}

void TcpBuffer::Clear() {
    _packSize = -1;
    _msgList.clear();
    _taken.clear();
    _begin = _end = 0;
    if (_buffer.size() > 4u * MAX_RECEIVE) Bytes().swap(_buffer);
}

std::int32_t TcpBuffer::ReadUInt32(const std::uint8_t* bs, std::size_t offset) {
    const std::uint8_t* p = bs + offset;
    const std::uint32_t bits = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                               (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    return static_cast<std::int32_t>(bits);
}

Bytes TcpBuffer::unCompressData(const Bytes& bytes) {
    return InflateBody(bytes.data(), bytes.size(), maxInflatedSize());
}

void TcpBuffer::TryGetSocketData(ByteSource& sk) {
    // Packets are handed on when enough are taken to decipher together and
    // at the end of the call; a lost connection still hands on what came
    // before the failure.
    try {
        for (int reads = 0; reads < kMaxReadsPerCall; ++reads) {
            if (!tcp.isConnected()) break;
            DecodeBuffered();
            if (!tcp.isConnected()) break;
            if (ReadOnce(sk) == 0) break;
        }
        DecodeBuffered();
    } catch (const SocketError&) {
        HandOverLoggingInflateErrors();
        throw;
    }
    HandOver();
}

std::size_t TcpBuffer::ReadOnce(ByteSource& sk) {
    if (_begin == _end) _begin = _end = 0;
    std::size_t want = MAX_RECEIVE;
    if (_packSize != -1 && body_size > 0) {
        const std::size_t missing = static_cast<std::size_t>(body_size) - (_end - _begin);
        want = std::max(want, missing);
    }
    if (_buffer.size() - _end < want) {
        if (_begin > 0) {
            std::memmove(_buffer.data(), _buffer.data() + _begin, _end - _begin);
            _end -= _begin;
            _begin = 0;
        }
        if (_buffer.size() - _end < want) _buffer.resize(_end + want);
    }
    const std::size_t n = sk.Read(_buffer.data() + _end, _buffer.size() - _end);
    _end += n;
    return n;
}

// Takes a header out of the buffer when 13 bytes are there. Throws
// PacketSizeError for a size field above the maximum.
bool TcpBuffer::TakeHeader() {
    if (_end - _begin < static_cast<std::size_t>(HEAD_SIZE)) return false;
    std::memcpy(headData.data(), _buffer.data() + _begin, HEAD_SIZE);
    _begin += HEAD_SIZE;
    _packSize = ReadUInt32(headData.data(), 0);
    cmd = ReadUInt32(headData.data(), 4);
    stamp = ReadUInt32(headData.data(), 8);
    Compressed = headData[12] != 0;
    // A size field of 9 or less carries no body; computing "size - 9" only
    // above 9 keeps the subtraction from overflowing for very negative sizes.
    body_size = _packSize > 9 ? _packSize - 9 : 0;
    if (_packSize > 9 && static_cast<std::size_t>(_packSize) > maxPacketSize()) {
        const std::string text = "packet size " + std::to_string(_packSize) + " of cmd " + std::to_string(cmd) +
                                 " exceeds the maximum of " + std::to_string(maxPacketSize()) + " bytes";
        _packSize = -1;
        throw PacketSizeError(text);
    }
    return true;
}

bool TcpBuffer::AcceptStamp() {
    if (stamp == 0) return true;
    const auto [entry, added] = _msgList.try_emplace(cmd, stamp);
    if (added) return true;
    if (stamp < entry->second) return false;
    entry->second = stamp;
    return true;
}

void TcpBuffer::DecodeBuffered() {
    while (tcp.isConnected()) {
        if (_packSize == -1 && !TakeHeader()) return;
        if (body_size > 0 && _end - _begin < static_cast<std::size_t>(body_size)) return;
        Take(AcceptStamp());
        if (_taken.size() >= kDecipherTogether) HandOver();
    }
}

// Consumes the held packet (read even when rejected, so the stream stays in
// step) and keeps an accepted one for handing on.
void TcpBuffer::Take(bool accepted) {
    _packSize = -1;
    if (body_size <= 0) {
        if (accepted) _taken.push_back({cmd, stamp, Compressed, true, std::nullopt});
        return;
    }
    const std::uint8_t* start = _buffer.data() + _begin;
    _begin += static_cast<std::size_t>(body_size);
    if (!accepted) return;
    _taken.push_back({cmd, stamp, Compressed, false, Bytes(start, start + body_size)});
}

// Deciphers the taken bodies, then hands the packets to the connection in
// order. A body that does not inflate throws; the packets after it wait
// for the next call.
void TcpBuffer::HandOver() {
    std::array<PacketCipher::Job, kDecipherTogether> jobs{};
    std::size_t count = 0;
    for (Taken& t : _taken) {
        if (t.deciphered) continue;
        auto& body = *t.body;
        jobs[count++] = {t.cmd, t.stamp, static_cast<std::int32_t>(body.size()), body.data(), body.size()};
        t.deciphered = true;
        if (count == jobs.size()) {
            PacketCipher::EncryptMany(jobs.data(), count);
            count = 0;
        }
    }
    PacketCipher::EncryptMany(jobs.data(), count);
    while (!_taken.empty() && tcp.isConnected()) {
        Taken t = std::move(_taken.front());
        _taken.pop_front();
        if (t.body && t.compressed) t.body = unCompressData(*t.body);
        tcp.EnqueueEvent(t.cmd, t.stamp, std::move(t.body));
    }
}

void TcpBuffer::HandOverLoggingInflateErrors() {
    while (!_taken.empty() && tcp.isConnected()) {
        try {
            HandOver();
        } catch (const InflateError& e) {
            Logger::LogError(e.what());
        }
    }
}

}  // namespace GameFramework::Net

// The wire format, the key stream, the decoder's cutting and filtering, the
// inflaters and the event model, without sockets.
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "net/Event.h"
#include "net/EventDispatcher.h"
#include "net/IPv6SupportMidleware.h"
#include "net/Inflate.h"
#include "net/MessagePack.h"
#include "net/PacketCipher.h"
#include "net/SendPackData.h"
#include "net/TcpBuffer.h"
#include "net/TcpClientBase.h"
#include "net/TcpGameClientX.h"
#include "platform/engine/BuildSettings.h"

namespace {

using namespace GameFramework::Net;
using Common::Events::CommandTypeText;
using Common::Events::Event;
using Common::Events::EventDispatcher;
using Common::Events::NetDataEvent;

// The key stream written directly from its definition on 64-bit integers,
// wrapping to 32 bits after every step, to check the unsigned formulation.
// Counts in `wraps` the steps whose cmd - x left the 32-bit range.
Bytes ReferenceKey(std::int32_t cmd, std::int32_t stamp, std::int32_t n, std::int64_t m, std::int64_t* wraps = nullptr) {
    // Keeps the low 32 bits and reads them as a signed number, so 0x80000000 becomes the smallest
    // int32 instead of a large positive value.
    const auto wrap = [](std::int64_t v) {
        return static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v & 0xFFFFFFFF)));
    };
    const auto mod = [](std::int64_t v, std::int64_t mm) { return v % mm; };  // truncates like the protocol
    Bytes key;
    if (n <= 0) return key;
    std::int64_t c = cmd, s = stamp;
    std::int64_t a = mod(wrap((c & n) + (c ^ s)), m);
    for (std::int32_t i = 0; i < n; ++i) {
        // The product of n and a is formed in 64 bits, where it cannot overflow because both
        // factors fit in 32 bits, and is cut to 32 bits afterwards.
        const std::int64_t unwrapped = c - mod(wrap(s ^ wrap(static_cast<std::int64_t>(n) * a)), m);
        if (wraps && unwrapped != wrap(unwrapped)) ++*wraps;
        c = wrap(unwrapped);
        const std::int64_t b = mod(c, m);
        // The remainder can be negative. The mask then takes its low byte in two's complement, so
        // -4 gives 0xFC.
        key.push_back(static_cast<std::uint8_t>(b & 0xFF));
        // s must use the old a, so this line has to come before a takes the new remainder.
        s = wrap(s - a);
        a = b;
    }
    return key;
}

TEST(PacketCipher, KeyStreamMatchesItsDefinitionAcrossSignsAndOverflow) {
    // The modulus is read from the cipher and not written out here, so the comparison holds
    // whichever value is configured.
    const std::int64_t m = PacketCipher::KeyModulus();
    ASSERT_GT(m, 1);
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    const struct {
        // The cases pair positive, negative and extreme values, which cover the sign of the
        // remainder and the 32-bit wrap. The lengths range from one byte to 200.
        std::int32_t cmd, stamp, n;
    } cases[] = {{266, 0, 1},   {266, 2, 64},      {-1, -1, 33},        {kMin, kMax, 50},
                 {kMax, kMin, 50}, {0x7F01, 123456, 200}, {-4660, 7, 17}, {1, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cmd << "/" << c.stamp << "/" << c.n);
        EXPECT_EQ(PacketCipher::GetKey(c.cmd, c.stamp, c.n), ReferenceKey(c.cmd, c.stamp, c.n, m));
    }
    // A negative length gives an empty key, as the reference does for n <= 0.
    EXPECT_TRUE(PacketCipher::GetKey(5, 5, -3).empty());
}

TEST(PacketCipher, KeyStreamMatchesItsDefinitionForEveryKindOfModulus) {
    // The modulus is static and shared with the other tests, so it is saved here and set back at
    // the end.
    const std::int32_t saved = PacketCipher::KeyModulus();
    // Powers of two, small, the default and the largest: long streams so
    // that cmd wraps many times with the large ones.
    for (const std::int32_t m : {1, 2, 7, 256, 65536, 1000003, 1 << 30, std::numeric_limits<std::int32_t>::max()}) {
        // Modulus 1 is the degenerate case: each remainder is 0, so the key consists of zeros.
        PacketCipher::SetKeyModulus(m);
        for (const auto& [cmd, stamp] : {std::pair{0x2001, 9}, {-77, 123456789}, {std::numeric_limits<std::int32_t>::min(), -1}}) {
            SCOPED_TRACE(testing::Message() << "M " << m << " cmd " << cmd << " stamp " << stamp);
            EXPECT_EQ(PacketCipher::GetKey(cmd, stamp, 5000), ReferenceKey(cmd, stamp, 5000, m));
        }
    }
    PacketCipher::SetKeyModulus(saved);
}

TEST(PacketCipher, KeyStreamMatchesItsDefinitionOnRandomInputs) {
    const std::int32_t saved = PacketCipher::KeyModulus();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // The seed is fixed and the generator's sequence is defined by the standard, so a failure can
    // be repeated from the values in its trace.
    std::mt19937 rng(20261226);
    const std::int32_t edges[] = {0, 1, -1, 2, -2, kMin, kMin + 1, kMax, kMax - 1};
    // About one value in four comes from the edge list, because a uniform 32-bit draw would almost
    // never hit 0, 1 or the limits.
    const auto pick = [&] {
        return rng() % 4 == 0 ? edges[rng() % std::size(edges)] : static_cast<std::int32_t>(rng());
    };
    std::vector<std::int32_t> moduli{1, 2, 3, 4, 8, 1024, 1 << 20, 1 << 30, 999983, 1000003, kMax - 1, kMax};
    // The remainder lies between 0 and kMax - 1, so adding 1 gives 1 to kMax: a modulus is never
    // 0, and the addition cannot overflow.
    for (int i = 0; i < 6; ++i) moduli.push_back(static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(kMax)) + 1);
    std::int64_t wraps = 0;
    for (const std::int32_t m : moduli) {
        PacketCipher::SetKeyModulus(m);
        std::vector<Bytes> bodies, expected;
        std::vector<PacketCipher::Job> jobs;
        for (int k = 0; k < 24; ++k) {
            const std::int32_t cmd = pick(), stamp = pick();
            // The first three jobs have lengths 1, 2 and 3, so the shortest streams are tested
            // with each modulus; the others range from 1 to 3000.
            const auto n = static_cast<std::int32_t>(k < 3 ? k + 1 : 1 + rng() % 3000);
            SCOPED_TRACE(testing::Message() << "M " << m << " cmd " << cmd << " stamp " << stamp << " n " << n);
            const Bytes key = ReferenceKey(cmd, stamp, n, m, &wraps);
            ASSERT_EQ(PacketCipher::GetKey(cmd, stamp, n), key);
            Bytes body(static_cast<std::size_t>(n));
            for (auto& byte : body) byte = static_cast<std::uint8_t>(rng());
            Bytes xored = body;
            // The expected bytes come from the reference key, so EncryptMany is checked against
            // the definition and not against the cipher's own GetKey.
            for (std::size_t i = 0; i < xored.size(); ++i) xored[i] ^= key[i];
            bodies.push_back(std::move(body));
            expected.push_back(std::move(xored));
            // Pointer and size are left empty here because each pass below works on a fresh copy
            // of the bodies and fills them in.
            jobs.push_back({cmd, stamp, n, nullptr, 0});
        }
        for (const bool lanes : {true, false}) {
            // Encryption works in place, so each pass starts again from the plain bodies. The jobs
            // point into these buffers, which must not be resized until EncryptMany has returned.
            std::vector<Bytes> ciphered = bodies;
            for (std::size_t j = 0; j < jobs.size(); ++j) {
                jobs[j].data = ciphered[j].data();
                jobs[j].size = ciphered[j].size();
            }
            PacketCipher::AllowVectorLanes(lanes);
            PacketCipher::EncryptMany(jobs.data(), jobs.size());
            EXPECT_EQ(ciphered, expected) << "side by side with M " << m << (lanes ? " in vector lanes" : " in scalar streams");
        }
        // The switch is static like the modulus, so the lanes are turned on again for whatever
        // runs next.
        PacketCipher::AllowVectorLanes(true);
    }
    PacketCipher::SetKeyModulus(saved);
    // Steps whose cmd wraps take another path through the stream: make
    // sure this run went through it.
    EXPECT_GT(wraps, 100);
}

TEST(PacketCipher, ManyAtOnceEqualsOneAtATime) {
    // Counts that leave every group size over; lengths unequal, a key
    // longer than its data, no key at all; in vector lanes and without.
    for (std::size_t run = 0; run < 40; ++run) {
        // Runs 0 to 19 use the lanes and runs 20 to 39 do not, each with 0 to 19 jobs. Run 0 and
        // run 20 therefore pass no job at all.
        const std::size_t count = run % 20;
        PacketCipher::AllowVectorLanes(run < 20);
        std::vector<Bytes> alone, together;
        std::vector<PacketCipher::Job> jobs;
        for (std::size_t j = 0; j < count; ++j) {
            // The length is (37 * j) % 300 + 1, so it stays between 1 and 300: job 0 has 1 byte,
            // job 1 has 38, and job 9 wraps round to 34.
            Bytes body(37 * j % 300 + 1);
            for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 13 + j);
            alone.push_back(body);
            together.push_back(body);
        }
        for (std::size_t j = 0; j < count; ++j) {
            const auto size = together[j].size();
            // Jobs 3, 8, 13 and 18 get a key 10 bytes longer than their data, and job 6 gets none.
            // Job 13 meets both conditions, and the first one wins. The key length is an input of
            // the stream, so a longer key also changes the earlier bytes.
            const std::int32_t keyLength = j % 5 == 3 ? static_cast<std::int32_t>(size + 10) : j % 7 == 6 ? 0
                                                                          : static_cast<std::int32_t>(size);
            const auto cmd = static_cast<std::int32_t>(0x2001 + j);
            // The first job has stamp -3, so a negative stamp is included.
            const auto stamp = static_cast<std::int32_t>(j * 1000 - 3);
            jobs.push_back({cmd, stamp, keyLength, together[j].data(), size});
            PacketCipher::Encrypt(cmd, stamp, keyLength, alone[j].data(), size);
        }
        PacketCipher::EncryptMany(jobs.data(), jobs.size());
        EXPECT_EQ(together, alone) << count << " jobs" << (run < 20 ? " in vector lanes" : " in scalar streams");
    }
    PacketCipher::AllowVectorLanes(true);
}

// The cipher combines the data with its key by exclusive or, so one function both enciphers and
// deciphers when command, stamp and length are the same.
TEST(PacketCipher, EncryptTwiceRestoresTheBytes) {
    Bytes data(300);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes original = data;
    PacketCipher::Encrypt(0x1234, 99, static_cast<std::int32_t>(data.size()), data);
    // Without this check a cipher that left the data alone would pass the round trip as well.
    EXPECT_NE(data, original);
    PacketCipher::Encrypt(0x1234, 99, static_cast<std::int32_t>(data.size()), data);
    EXPECT_EQ(data, original);
}

TEST(PacketFormat, BigEndianIntegersRoundTripAndReadSigned) {
    const auto b = TcpGameClientX::intC2S(266);
    // 266 is 0x0000010A, written with the highest byte first as 00 00 01 0A.
    EXPECT_EQ((std::vector<std::uint8_t>(b.begin(), b.end())), (std::vector<std::uint8_t>{0, 0, 1, 0x0A}));
    EXPECT_EQ(TcpBuffer::ReadUInt32(b.data(), 0), 266);
    const std::uint8_t ones[] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The value is signed in spite of the function's name, so four 0xFF bytes read as -1. The
    // decoder can therefore meet negative sizes and stamps.
    EXPECT_EQ(TcpBuffer::ReadUInt32(ones, 0), -1);
}

TEST(PacketFormat, HeartbeatIsFourteenBytesWithTheEncipheredEmptyMap) {
    const Bytes& beat = SendPackData::headPackBytes();
    ASSERT_EQ(beat.size(), 14u);
    // The size field does not count its own four bytes: command 4, stamp 4, flag 1 and body 1 make
    // 10, and the whole packet is 14 bytes.
    EXPECT_EQ(TcpBuffer::ReadUInt32(beat.data(), 0), 10);
    EXPECT_EQ(TcpBuffer::ReadUInt32(beat.data(), 4), 266);
    EXPECT_EQ(TcpBuffer::ReadUInt32(beat.data(), 8), 0);
    EXPECT_EQ(beat[12], 0);
    // 0x80 is the empty map in MessagePack. It is enciphered with the first key byte for command
    // 266, stamp 0 and length 1, the same rule as for other bodies.
    EXPECT_EQ(beat[13], 0x80 ^ PacketCipher::GetKey(266, 0, 1)[0]);
}

TEST(PacketFormat, EncodingDoesNotTouchTheCallersDefaultBody) {
    const Bytes before = SendPackData::defaultPack();
    // Both packets use the shared default body. Enciphering happens in place, so it must work on a
    // copy; otherwise the second packet would start from bytes that are already enciphered.
    SendPackData a(1, 2, std::nullopt), b(3, 4, std::nullopt);
    EXPECT_NE(a.ToByte(), b.ToByte());
    EXPECT_EQ(SendPackData::defaultPack(), before);
    // The addresses are compared, not the contents: a second call must return the buffer that was
    // already built.
    EXPECT_EQ(&a.ToByte(), &a.ToByte()) << "wire bytes are computed once";
}

TEST(MessagePack, EncodesTheBasicValuesCompactly) {
    // Each call gets a fresh writer, so an expected value holds just the bytes of that one call.
    const auto encode = [](auto&& write) {
        MessagePackWriter w;
        write(w);
        return w.Take();
    };
    EXPECT_EQ(encode([](auto& w) { w.MapHeader(0); }), (Bytes{0x80}));
    EXPECT_EQ(encode([](auto& w) { w.Int(-1); }), (Bytes{0xFF}));
    // Numbers take the shortest form that holds them: -1 fits in one byte, 300 is 0x012C after the
    // marker 0xCD, and -200 is 0xFF38 after 0xD1.
    EXPECT_EQ(encode([](auto& w) { w.Int(300); }), (Bytes{0xCD, 0x01, 0x2C}));
    EXPECT_EQ(encode([](auto& w) { w.Int(-200); }), (Bytes{0xD1, 0xFF, 0x38}));
    EXPECT_EQ(encode([](auto& w) { w.String("hi"); }), (Bytes{0xA2, 'h', 'i'}));
    const Bytes longText = encode([](auto& w) { w.String(std::string(40, 'x')); });
    // The one-byte string header reaches 31 characters, so 40 needs the marker 0xD9 and a length
    // byte. In the same way 20 elements exceed the 15 of the short array header and take 0xDC with
    // two length bytes.
    EXPECT_EQ(Bytes(longText.begin(), longText.begin() + 2), (Bytes{0xD9, 40}));
    EXPECT_EQ(encode([](auto& w) { w.ArrayHeader(20); }), (Bytes{0xDC, 0x00, 0x14}));
    EXPECT_EQ(encode([](auto& w) { w.Bool(true); w.Nil(); }), (Bytes{0xC3, 0xC0}));
}

// ---- The decoder over scripted reads ----

// The decoder's owner: records what it hands over.
class RecordingOwner final : public TcpClientBase {
public:
    RecordingOwner() : TcpClientBase(7) {}
    using TcpClientBase::EnqueueEvent;
    bool isConnected() const override { return connected; }
    void EnqueueEvent(std::int32_t cmd, std::int32_t stamp, OptionalBytes body) override {
        got.push_back({cmd, stamp, std::move(body)});
    }
    struct Got {
        std::int32_t cmd, stamp;
        OptionalBytes body;
    };
    std::vector<Got> got;
    bool connected = true;
};

// Hands out its chunks one read at a time, each read at most `max` bytes.
class ChunkSource final : public ByteSource {
public:
    void Add(const Bytes& bytes) { chunks.push_back(bytes); }
    // A read never joins two chunks, so a test sets the read boundaries by how it splits its
    // bytes. Zero is returned once the chunks are used up.
    std::size_t Read(std::uint8_t* buffer, std::size_t max) override {
        if (chunks.empty()) return 0;
        Bytes& front = chunks.front();
        const std::size_t n = std::min(max, front.size());
        std::memcpy(buffer, front.data(), n);
        // What did not fit into the buffer stays at the front for the next read, so a chunk longer
        // than max is served in several reads.
        front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(n));
        if (front.empty()) chunks.pop_front();
        return n;
    }
    std::deque<Bytes> chunks;
};

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string Text(const OptionalBytes& b) { return b ? std::string(b->begin(), b->end()) : "<none>"; }

Bytes Packet(std::int32_t cmd, std::int32_t stamp, const std::string& body) {
    return SendPackData::TransBytes(cmd, Text(body), stamp);
}

// The zlib bytes are enciphered like a plain body, and then the flag is set. It is byte 12,
// straight after the three four-byte fields, and lies outside the enciphered part.
Bytes Compressed(std::int32_t cmd, std::int32_t stamp, const Bytes& zlibBody) {
    Bytes wire = SendPackData::TransBytes(cmd, zlibBody, stamp);
    wire[12] = 1;
    return wire;
}

// Writes a header with an arbitrary size field and no body, which an encoder for whole packets
// cannot do. The values are made unsigned before the shift, so negative ones give their two's
// complement bytes; i = 0 shifts by 24 and puts the highest byte first.
Bytes Header(std::int32_t size, std::int32_t cmd, std::int32_t stamp) {
    Bytes h(13, 0);
    for (int i = 0; i < 4; ++i) {
        h[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(size) >> (24 - 8 * i));
        h[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(cmd) >> (24 - 8 * i));
        h[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(stamp) >> (24 - 8 * i));
    }
    return h;
}

struct DecoderFixture : testing::Test {
    RecordingOwner owner;
    // The decoder is built with a reference to owner, so owner has to be declared before it.
    TcpBuffer decoder{owner};
    ChunkSource source;

    // Runs one decoding call and empties the owner's records, so each result holds what is new
    // since the last one. If decoding throws, the records stay in owner.got, where the tests that
    // expect an error look for them.
    std::vector<std::string> Decode() {
        decoder.TryGetSocketData(source);
        std::vector<std::string> out;
        for (auto& g : owner.got) out.push_back(Text(g.body));
        owner.got.clear();
        return out;
    }
};

TEST_F(DecoderFixture, StampFilterKeepsNonDecreasingStampsPerCommandUntilCleared) {
    using V = std::vector<std::string>;
    // Of the stamps 5, 5, 4, 6 the repeated 5 passes and the 4 is dropped. Command 200 then
    // accepts 5 although command 100 has reached 6, so each command keeps its own last stamp.
    for (const int s : {5, 5, 4, 6}) source.Add(Packet(100, s, "a" + std::to_string(s)));
    for (const int s : {5, 5, 4, 6}) source.Add(Packet(200, s, "b" + std::to_string(s)));
    EXPECT_EQ(Decode(), (V{"a5", "a5", "a6", "b5", "b5", "b6"}));

    source.Add(Packet(100, 0, "unsequenced"));
    source.Add(Packet(100, 6, "still-6"));
    // Had stamp 0 been recorded as the last one, this 5 would pass. It is dropped because 6 is
    // still the last stamp for command 100.
    source.Add(Packet(100, 5, "stale"));
    EXPECT_EQ(Decode(), (V{"unsequenced", "still-6"})) << "stamp 0 neither filtered nor recorded";

    // Clear forgets the last stamps, so a new connection whose stamps start low again is not
    // filtered by those of the previous one: 1 passes after 6.
    decoder.Clear();
    source.Add(Packet(100, 1, "fresh"));
    EXPECT_EQ(Decode(), (V{"fresh"}));
}

TEST_F(DecoderFixture, SizeNineOrLessMeansNoBodyEveryTime) {
    // 9 is command, stamp and flag without a body. Sending it twice shows that the state is reset
    // after such a packet, and the packet at the end shows that no bytes were taken for the
    // negative sizes.
    source.Add(Header(9, 42, 0));
    source.Add(Header(9, 42, 0));
    source.Add(Header(-1, 43, 0));
    source.Add(Header(std::numeric_limits<std::int32_t>::min(), 44, 0));
    source.Add(Packet(45, 0, "after"));
    EXPECT_EQ(Decode(), (std::vector<std::string>{"<none>", "<none>", "<none>", "<none>", "after"}));
}

TEST_F(DecoderFixture, AHeaderAloneIsHeldUntilItsShortBodyArrives) {
    const Bytes wire = Packet(9, 3, "tiny");
    // The 13 header bytes arrive alone and the four-byte body follows in two halves. packSize is
    // -1 while no header is held, so it tells waiting for a body from waiting for a header.
    source.Add(Bytes(wire.begin(), wire.begin() + 13));
    EXPECT_TRUE(Decode().empty());
    EXPECT_NE(decoder.packSize(), -1);
    source.Add(Bytes(wire.begin() + 13, wire.begin() + 15));
    EXPECT_TRUE(Decode().empty());
    source.Add(Bytes(wire.begin() + 15, wire.end()));
    EXPECT_EQ(Decode(), (std::vector<std::string>{"tiny"}));
    EXPECT_EQ(decoder.packSize(), -1);
}

TEST_F(DecoderFixture, TwoPacketsInOneReadAreBothDeliveredInOrder) {
    Bytes both = Packet(1, 1, "first");
    const Bytes second = Packet(1, 2, "second");
    both.insert(both.end(), second.begin(), second.end());
    source.Add(both);
    EXPECT_EQ(Decode(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(DecoderFixture, BodiesLongerThanOneReadAreGatheredAcrossReads) {
    const std::string big(3 * TcpBuffer::MAX_RECEIVE + 5, 'q');
    const Bytes wire = Packet(77, 1, big);
    // The packet is cut into chunks of 1000 bytes, none of which lines up with the decoder's own
    // read size on purpose.
    for (std::size_t at = 0; at < wire.size(); at += 1000) {
        source.Add(Bytes(wire.begin() + static_cast<std::ptrdiff_t>(at),
                         wire.begin() + static_cast<std::ptrdiff_t>(std::min(wire.size(), at + 1000))));
    }
    std::vector<std::string> got;
    // One decoding call need not gather the whole body, so it is repeated, at most 100 times so
    // that a stalled decoder fails the test instead of hanging it.
    for (int pass = 0; pass < 100 && got.empty(); ++pass) got = Decode();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], big);
}

TEST_F(DecoderFixture, CompressedBodiesAreInflatedAndABadOneIsDroppedAlone) {
    const std::string text(5000, 'z');
    source.Add(Compressed(5, 0, DeflateZlib(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    EXPECT_EQ(Decode(), (std::vector<std::string>{text}));

    source.Add(Compressed(5, 0, Text("not a zlib stream")));
    source.Add(Packet(5, 0, "next"));
    // The error surfaces from the call that met the bad body, with nothing handed over. The bad
    // packet is already consumed by then, so the next call goes on with the packet behind it.
    EXPECT_THROW(decoder.TryGetSocketData(source), InflateError);
    EXPECT_TRUE(owner.got.empty());
    EXPECT_EQ(Decode(), (std::vector<std::string>{"next"})) << "the stream stays in step";
}

TEST_F(DecoderFixture, ManyPacketsInOneReadArriveInOrderAndABadBodyAmongThemLosesNoOther) {
    using V = std::vector<std::string>;
    Bytes read;
    V expected;
    for (int i = 0; i < 20; ++i) {
        const std::string body = "packet " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 7), 'x');
        // Packet 11 of 20 carries the flag but no zlib data, so good packets stand both before and
        // after it in the same read.
        const Bytes wire = i == 11 ? Compressed(5, 0, Text("not a zlib stream")) : Packet(5, 0, body);
        read.insert(read.end(), wire.begin(), wire.end());
        if (i != 11) expected.push_back(body);
    }
    source.Add(read);
    EXPECT_THROW(decoder.TryGetSocketData(source), InflateError);
    V got;
    // The packets delivered before the error are collected first and those of later calls are
    // appended. The test leaves open how they are split, but requires all 19 in their order.
    for (auto& g : owner.got) got.push_back(Text(g.body));
    owner.got.clear();
    for (const auto& more : Decode()) got.push_back(more);
    EXPECT_EQ(got, expected);
}

TEST_F(DecoderFixture, PacketsBeforeAnOversizedHeaderAreStillDelivered) {
    source.Add(Packet(1, 0, "before"));
    source.Add(Header(0x7FFFFFF0, 1, 0));
    // An impossible size cannot be skipped, since the start of the next packet is unknown. The
    // error must still not take the complete packet in front of it along.
    EXPECT_THROW(decoder.TryGetSocketData(source), PacketSizeError);
    ASSERT_EQ(owner.got.size(), 1u);
    EXPECT_EQ(Text(owner.got[0].body), "before");
}

TEST_F(DecoderFixture, ASizeFieldAboveTheMaximumEndsTheStream) {
    source.Add(Header(0x7FFFFFF0, 1, 0));
    EXPECT_THROW(decoder.TryGetSocketData(source), PacketSizeError);
    // No more than the header is held, so the claimed size of almost 2 GB was refused before
    // anything was gathered for it.
    EXPECT_LE(decoder.bufferedBytes(), 13u);
}

TEST(DecoderLimits, ComeFromTheBuildSettings) {
    EXPECT_EQ(TcpBuffer::maxPacketSize(), std::stoull(citadel::engine::BuildSettings::Get("packet_max_size")));
    EXPECT_EQ(TcpBuffer::maxInflatedSize(),
              std::stoull(citadel::engine::BuildSettings::Get("packet_max_inflated_size")));
}

TEST_F(DecoderFixture, NothingIsDecodedOnceTheOwnerIsDisconnected) {
    source.Add(Packet(1, 0, "x"));
    // The packet is complete and readable, so the empty result comes from the owner's state alone.
    owner.connected = false;
    EXPECT_TRUE(Decode().empty());
}

// ---- Inflaters ----

TEST(Inflate, ZlibAndLibdeflateGiveTheSameBytesAndTheSameRefusals) {
    // The inputs cover no bytes, a few bytes, a long run of one value and less regular data. The
    // largest has 100000 bytes, well below the limit of 1 << 20 used for the successful cases.
    std::vector<Bytes> inputs{Bytes{}, Text("hello"), Bytes(100000, 7)};
    Bytes noisy(70000);
    for (std::size_t i = 0; i < noisy.size(); ++i) noisy[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    inputs.push_back(noisy);
    for (const Bytes& in : inputs) {
        const Bytes z = DeflateZlib(in.data(), in.size());
        EXPECT_EQ(InflateZlib(z.data(), z.size(), 1 << 20), in);
        EXPECT_EQ(InflateDeflateLib(z.data(), z.size(), 1 << 20), in);
    }
    const Bytes z = DeflateZlib(inputs[2].data(), inputs[2].size());
    // Cutting six bytes removes the four-byte checksum and the end of the compressed data. The raw
    // variant lacks the two-byte zlib header, so both inflaters must insist on the complete zlib
    // form.
    const Bytes truncated(z.begin(), z.end() - 6);
    const Bytes raw(z.begin() + 2, z.end());
    for (const Bytes* bad : {&truncated, &raw}) {
        EXPECT_THROW(InflateZlib(bad->data(), bad->size(), 1 << 20), InflateError);
        EXPECT_THROW(InflateDeflateLib(bad->data(), bad->size(), 1 << 20), InflateError);
    }
    EXPECT_THROW(InflateZlib(z.data(), z.size(), 99999), InflateError) << "100000 bytes above a 99999 limit";
    EXPECT_THROW(InflateDeflateLib(z.data(), z.size(), 99999), InflateError);
}

TEST(Inflate, AToldSizeThatIsWrongStillGivesTheBytes) {
    Bytes in(300000);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i % 251);
    const Bytes z = DeflateZlib(in.data(), in.size());
    // The told size is a hint for the output buffer: exact, far too small, too large and zero must
    // all give the same bytes.
    for (const std::size_t told : {in.size(), std::size_t{10}, in.size() + 5000, std::size_t{0}})
        EXPECT_EQ(InflateDeflateLib(z.data(), z.size(), 1 << 20, told), in) << "told " << told;
    // The output is one byte above the limit. A correct told size does not lift the limit.
    EXPECT_THROW(InflateDeflateLib(z.data(), z.size(), 299999, in.size()), InflateError) << "the limit holds";
}

// ---- Address family ----

TEST(IPv6SupportMidleware, TheAnswersSecondPartChoosesTheFamily) {
    // The answer's address is taken over only when the second part is ipv6. With ipv4, as in the
    // second case, the host that was asked for stays and its address in the answer is ignored.
    const struct {
        const char* answer;
        const char* address;
        AddressFamily family;
    } cases[] = {{"fe80::1&&ipv6", "fe80::1", AddressFamily::IPv6},
                 {"10.0.0.1&&ipv4", "host.example", AddressFamily::IPv4},
                 {"no second part", "host.example", AddressFamily::IPv4},
                 {"::1&&ipv6&&extra", "::1", AddressFamily::IPv6},
                 {"&&", "host.example", AddressFamily::IPv4}};
    for (const auto& c : cases) {
        std::string address;
        // The family starts as IPv6, so the IPv4 cases pass only if the function really writes its
        // result.
        AddressFamily family = AddressFamily::IPv6;
        IPv6SupportMidleware::ChooseFromAnswer(c.answer, "host.example", address, family);
        EXPECT_EQ(address, c.address) << c.answer;
        EXPECT_EQ(family, c.family) << c.answer;
    }
    std::string address;
    AddressFamily family = AddressFamily::IPv4;
    // An address written as numbers shows its own family. Each call expects the opposite of the
    // value family held before, so a call that left it unchanged would fail.
    IPv6SupportMidleware::GetIPType("::1", "7777", address, family);
    EXPECT_EQ(family, AddressFamily::IPv6);
    IPv6SupportMidleware::GetIPType("127.0.0.1", "7777", address, family);
    EXPECT_EQ(family, AddressFamily::IPv4);
    EXPECT_EQ(address, "127.0.0.1");
}

// ---- Events ----

TEST(NetEvents, CommandIdsNameTheirTypeInAtLeastFourUpperCaseHexDigits) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {266, "010A"}, {4660, "1234"}, {10, "000A"}, {0x12345, "12345"}, {-1, "FFFFFFFF"}, {0, "0000"}};
    // 266 is 10A and is padded to 010A, while 12345 is longer than four digits and stays whole. -1
    // is formatted as its unsigned 32 bits.
    for (const auto& [cmd, text] : cases) EXPECT_EQ(CommandTypeText(cmd), text) << cmd;
}

TEST(NetEvents, DataEventParsesItsBodyOnceAndReportsErrors) {
    NetDataEvent evt;
    evt.Init(4660, 3, Text(R"({"errMsg":"no gold","code":7})"));
    EXPECT_EQ(evt.type, "1234");
    ASSERT_NE(evt.body(), nullptr);
    EXPECT_EQ((*evt.body())["code"], 7);
    EXPECT_TRUE(evt.isError());
    EXPECT_EQ(evt.errMsg(), "no gold");

    // The same event is filled again, so the error and the body of the first Init must not show
    // through.
    evt.Init(1, 0, std::nullopt);
    ASSERT_NE(evt.body(), nullptr);
    EXPECT_EQ(*evt.body(), nlohmann::json::object()) << "no bytes parse as {}";
    EXPECT_FALSE(evt.isError());
    EXPECT_EQ(evt.errMsg(), std::nullopt);

    // Text that is not JSON gives a null body and no exception, so callers have to check body()
    // before they use it.
    evt.Init(1, 0, Text("not json"));
    EXPECT_EQ(evt.body(), nullptr);
    // Refused before parsing: the document tree of 4 MB of brackets alone
    // took hundreds of times that in memory.
    evt.Init(1, 0, Text(std::string(4 << 20, '[')));
    EXPECT_EQ(evt.body(), nullptr);
    // The object counts as one level, so 64 arrays inside it make 65 and are refused, while the 63
    // below make 64 and are accepted. The brackets match in both, so depth alone decides.
    evt.Init(1, 0, Text("{\"a\":" + std::string(64, '[') + std::string(64, ']') + "}"));
    EXPECT_EQ(evt.body(), nullptr) << "65 levels";
    evt.Init(1, 0, Text("{\"a\":" + std::string(63, '[') + std::string(63, ']') + "}"));
    EXPECT_NE(evt.body(), nullptr) << "64 levels";
    evt.Clear();
    EXPECT_FALSE(evt.type.has_value());
    EXPECT_FALSE(evt.body_str.has_value());
}

struct Listener {
    std::vector<std::string>* calls;
    std::string name;
    void On(Event&) { calls->push_back(name); }
};

TEST(EventDispatcher, HandlersAreUniqueRunLastAddedFirstAndAreRemovable) {
    std::vector<std::string> calls;
    Listener a{&calls, "a"}, b{&calls, "b"};
    EventDispatcher d;
    const auto ha = EventDispatcher::OnEventHandler::Bind(&a, &Listener::On);
    const auto hb = EventDispatcher::OnEventHandler::Bind(&b, &Listener::On);
    // The second add of ha is ignored and does not move it. Handlers run from the last added to
    // the first, giving b, a; had the repeat moved ha to the end, the order would be a, b.
    d.AddEventListener("010A", ha);
    d.AddEventListener("010A", hb);
    d.AddEventListener("010A", ha);
    d.AddEventListener("other", ha);
    Event evt;
    evt.type = "010A";
    d.DispatchEvent(&evt);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));

    calls.clear();
    // This handler is bound anew instead of reusing hb: two handlers are equal when they have the
    // same object and method, so the caller need not keep the original.
    d.RemoveEventListener("010A", EventDispatcher::OnEventHandler::Bind(&b, &Listener::On));
    d.DispatchEvent(&evt);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));

    calls.clear();
    // Given the object alone, the removal covers all types: a was added under 010A and under
    // other, and neither dispatch may reach it now.
    d.RemoveEventListener(&a);
    d.DispatchEvent(&evt);
    evt.type = "other";
    d.DispatchEvent(&evt);
    // A null event is accepted and does nothing.
    d.DispatchEvent(nullptr);
    EXPECT_TRUE(calls.empty());
}

}  // namespace

/*
 * Checks an XXTEA cipher in its layers: raw 32-bit words, bytes framed with their length, and text
 * wrapped in Base64, plus a repeating-key XOR. Byte input is packed into little-endian words, a
 * length word is added and the words are encrypted; decryption uses the recovered length to cut
 * off the padding. The word form and the byte form of the XOR change the caller's array in place,
 * so tests keep a copy when they need the original.
 */
#include <gtest/gtest.h>

#include <random>

#include "crypto/Hex.h"
#include "crypto/XXTea.h"
#include "platform/engine/ScriptError.h"

namespace {

using citadel::testing::BytesFromHex;
using citadel::testing::ToHexText;
using Bytes = XXTea::Bytes;

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

const Bytes kKey = B("1234567890abcdef");

struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Produced by an independent XXTEA implementation with the same framing
// (plaintext zero-padded to words, byte length appended as the last word).
TEST(XXTeaFramed, MatchesKnownAnswersOfAnIndependentImplementation) {
    // The first case has 5 bytes: two data words and the length word, 12 bytes in all or 24 hex
    // digits. The third has 19 bytes, which take 5 + 1 words or 24 bytes.
    const KnownAnswer cases[] = {
        {"31323334353637383930616263646566", "48656c6c6f", "60416b8b56cf772f5805857d"},
        {"00000000000000000000000000000000", "0000000000000000", "88b373981a7e8e565baf0c14"},
        {"0123456789abcdeffedcba9876543210", "000102030405060708090a0b0c0d0e0f101112",
         "70cac5aa7801bf8fc80d60aceba3b5dd7577d945150ef0e9"},
    };
    for (const auto& c : cases) {
        const auto sealed = XXTea::Encrypt(BytesFromHex(c.plain), BytesFromHex(c.key));
        ASSERT_TRUE(sealed);
        EXPECT_EQ(ToHexText(*sealed), c.cipher);
        EXPECT_EQ(ToHexText(*XXTea::Decrypt(*sealed, BytesFromHex(c.key))), c.plain);
    }
}

TEST(XXTeaFramed, CipherSizeIsFourTimesWordsPlusOne) {
    std::mt19937 rng(7);
    for (std::size_t length : {1u, 3u, 4u, 5u, 8u, 9u, 63u, 64u, 1000u}) {
        Bytes plain(length);
        for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
        const auto sealed = XXTea::Encrypt(plain, kKey);
        ASSERT_TRUE(sealed);
        // Length 5 takes 2 data words and gives 12 bytes; length 4 takes 1 and gives 8. The length
        // word is there even when no padding is needed.
        EXPECT_EQ(sealed->size(), 4 * ((length + 3) / 4 + 1)) << length;
        EXPECT_EQ(XXTea::Decrypt(*sealed, kKey), plain) << length;
    }
}

TEST(XXTeaFramed, EmptyInputGivesNothing) {
    EXPECT_FALSE(XXTea::Encrypt(Bytes{}, kKey));
    EXPECT_FALSE(XXTea::Decrypt(Bytes{}, kKey));
}

// A key is packed like data: shorter keys are zero-padded to 16 bytes,
// longer ones cut after 16.
TEST(XXTeaFramed, ShortKeysAreZeroPaddedAndLongOnesCut) {
    // The empty key is 16 zero bytes: the known answer for the all-zero key.
    EXPECT_EQ(ToHexText(*XXTea::Encrypt(BytesFromHex("0000000000000000"), Bytes{})), "88b373981a7e8e565baf0c14");
    const Bytes plain = B("content saved with a short key");
    for (std::size_t length : {1u, 3u, 6u, 15u, 16u, 17u, 32u}) {
        Bytes key(length);
        for (std::size_t i = 0; i < length; ++i) key[i] = static_cast<std::uint8_t>('A' + i);
        Bytes same = key;
        // resize covers both cases: 6 bytes gain ten zeros, 17 lose the last one.
        same.resize(16, 0);
        const auto sealed = XXTea::Encrypt(plain, key);
        ASSERT_TRUE(sealed) << length;
        EXPECT_EQ(*sealed, *XXTea::Encrypt(plain, same)) << length;
        EXPECT_EQ(XXTea::Decrypt(*sealed, key), plain) << length;
        const std::string textKey(key.begin(), key.end());
        EXPECT_EQ(XXTea::Decrypt(XXTea::Encrypt(std::string("hello"), textKey), textKey), "hello") << length;
    }
    // Two equal arrays are needed because each call overwrites the one it is given.
    XXTea::Words padded{1, 2, 3};
    XXTea::Words full{1, 2, 3};
    EXPECT_EQ(XXTea::Encrypt(padded, XXTea::Words{9, 8, 7}), XXTea::Encrypt(full, XXTea::Words{9, 8, 7, 0}));
    // padded now holds the cipher words. The fifth key word, 5, is cut off, which leaves the same
    // key as above.
    EXPECT_EQ(XXTea::Decrypt(padded, XXTea::Words{9, 8, 7, 0, 5}), (XXTea::Words{1, 2, 3}));
}

TEST(XXTeaFramed, AnotherKeyFailsOrGivesGarbageNeverACrash) {
    const auto sealed = XXTea::Encrypt(B("12345"), kKey);
    ASSERT_EQ(sealed->size(), 12u);
    int failures = 0;
    for (int i = 0; i < 200; ++i) {
        Bytes other = kKey;
        // The mask runs from 1 to 13 (1 + 199 / 16) and is never 0, so the key differs from kKey
        // in one byte each time.
        other[static_cast<std::size_t>(i) % 16] ^= static_cast<std::uint8_t>(1 + i / 16);
        try {
            const auto plain = XXTea::Decrypt(*sealed, other);
            ASSERT_TRUE(plain);
            // 12 bytes are three words; one is the length, so at most 8 bytes of data can come
            // back.
            EXPECT_LE(plain->size(), 8u);
            EXPECT_NE(*plain, B("12345"));
        } catch (const citadel::ScriptError&) {
            ++failures;
        }
    }
    EXPECT_GT(failures, 150) << "a random stored length rarely fits 8 bytes";
}

TEST(XXTeaFramed, RandomGarbageNeverReadsOutOfBounds) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 2000; ++round) {
        Bytes junk(static_cast<std::size_t>(rng() % 64));
        for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
        try {
            const auto plain = XXTea::Decrypt(junk, kKey);
            if (plain) {
                const std::size_t words = (junk.size() + 3) / 4;
                // 10 bytes of junk round up to 3 words, which leaves 8 bytes of data at most. The
                // test for 0 keeps words - 1 from wrapping around, since the type is unsigned.
                EXPECT_LE(plain->size(), words == 0 ? 0 : (words - 1) * 4);
            }
        } catch (const citadel::ScriptError&) {
        }
    }
}

TEST(XXTeaWords, OneWordIsReturnedUnchangedAndRoundTripsRestore) {
    const XXTea::Words key{0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u};
    XXTea::Words one{42};
    // XXTEA mixes each word with its neighbours and needs at least two words, so a single one is
    // passed through. The returned reference is the caller's array itself.
    EXPECT_EQ(&XXTea::Encrypt(one, key), &one);
    EXPECT_EQ(one, XXTea::Words{42});
    EXPECT_EQ(XXTea::Decrypt(one, key), XXTea::Words{42});

    XXTea::Words many{0xFFFFFFFFu, 0, 0x80000000u, 7, 0xDEADBEEFu};
    const auto original = many;
    XXTea::Encrypt(many, key);
    EXPECT_NE(many, original);
    XXTea::Decrypt(many, key);
    EXPECT_EQ(many, original);
}

TEST(XXTeaWords, PackingIsLittleEndianWithAnOptionalLengthWord) {
    EXPECT_EQ(XXTea::ToUInt32Array("\x01\x02\x03\x04\x05", false), (XXTea::Words{0x04030201u, 0x05u}));
    // The first four bytes become 0x04030201, lowest byte first; the fifth fills a word alone, and
    // the flag adds the byte count 5.
    EXPECT_EQ(XXTea::ToUInt32Array("\x01\x02\x03\x04\x05", true), (XXTea::Words{0x04030201u, 0x05u, 5u}));
    EXPECT_EQ(XXTea::ToUInt32Array("", true), XXTea::Words{0u});
    // Without the length word the padding cannot be told from data, so all 8 bytes come back.
    EXPECT_EQ(XXTea::ToByteArray({0x04030201u, 0x05u}, false), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(XXTea::ToByteArray({0x04030201u, 0x05u, 5u}, true), (Bytes{1, 2, 3, 4, 5}));
}

TEST(XXTeaWords, AStoredLengthBeyondTheDataWordsIsAnError) {
    // Nine bytes would need the length word itself: never read it as data.
    EXPECT_THROW(XXTea::ToByteArray({1u, 2u, 9u}, true), citadel::ScriptError);
    EXPECT_THROW(XXTea::ToByteArray({0xFFFFFFFFu}, true), citadel::ScriptError);
    EXPECT_THROW(XXTea::ToByteArray({}, true), citadel::ScriptError);
    // Two data words hold exactly 8 bytes, the largest length allowed here.
    EXPECT_EQ(XXTea::ToByteArray({1u, 2u, 8u}, true).size(), 8u);
}

TEST(XXTeaText, RoundTripRestoresEveryByteString) {
    const std::string key = "0123456789ABCDEF";
    std::string allBytes;
    for (int i = 255; i >= 0; --i) allBytes.push_back(static_cast<char>(i));
    for (const std::string& text : {std::string("hello"), std::string("\xff\xfe not UTF-8 \x80"), allBytes,
                                    std::string("\xe4\xbd\xa0\xe5\xa5\xbd")}) {
        const std::string sealed = XXTea::Encrypt(text, key);
        EXPECT_EQ(XXTea::Decrypt(sealed, key), text);
    }
    // Empty text gives empty text, where the byte form gives an empty optional.
    EXPECT_EQ(XXTea::Encrypt(std::string(), key), "");
    EXPECT_EQ(XXTea::Decrypt(std::string(), key), "");
}

TEST(XXTeaText, TheTextFormIsBase64OfTheFramedBase64) {
    const std::string key = "0123456789ABCDEF";
    const std::string sealed = XXTea::Encrypt(std::string("abc"), key);
    // Only the outer Base64 is removed here. The framed data below still decrypts to Base64, since
    // "abc" encodes to "YWJj".
    const std::string raw = XXTea::base64Decode(sealed);
    const auto plain = XXTea::Decrypt(Bytes(raw.begin(), raw.end()), B(key));
    EXPECT_EQ(std::string(plain->begin(), plain->end()), "YWJj");
}

TEST(XXTeaText, Base64FailuresCarryTheOperationName) {
    try {
        XXTea::base64Decode("not base64!");
        FAIL();
    } catch (const citadel::ScriptError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Error in base64Decode", 0), 0u) << e.what();
    }
    EXPECT_THROW(XXTea::Decrypt(std::string("%%%%"), std::string(16, 'k')), citadel::ScriptError);
}

TEST(XXTeaXor, TwiceRestoresTheCallersArrayInPlace) {
    Bytes data = B("scramble me, please");
    const Bytes original = data;
    const Bytes key = B("M9lmlr");
    EXPECT_EQ(XXTea::EncryptXor(data, key), &data);
    EXPECT_NE(data, original);
    EXPECT_EQ(data[0], original[0] ^ 'M');
    // The key has 6 bytes, so byte 6 meets key byte 0 again.
    EXPECT_EQ(data[6], original[6] ^ 'M') << "the key repeats";
    XXTea::DecryptXor(data, key);
    EXPECT_EQ(data, original);
}

TEST(XXTeaXor, EmptySourceGivesNothingAndAnEmptyKeyIsAnError) {
    Bytes empty;
    EXPECT_EQ(XXTea::EncryptXor(empty, B("k")), nullptr);
    Bytes data = B("x");
    EXPECT_THROW(XXTea::EncryptXor(data, Bytes{}), citadel::ScriptError);
    EXPECT_THROW(XXTea::EncryptXor(std::string("x"), std::string()), citadel::ScriptError);
}

TEST(XXTeaXor, TextFormKeepsBytesThatAreNotUtf8) {
    const std::string key = "\x80\x81";
    const std::string text = "plain \xc3\xa9 text";
    const std::string scrambled = XXTea::EncryptXor(text, key);
    // A conversion to UTF-8 would make the bytes above 0x7f longer, so the equal size shows that
    // they stay as they are.
    EXPECT_EQ(scrambled.size(), text.size());
    EXPECT_EQ(XXTea::DecryptXor(scrambled, key), text);
}

}  // namespace

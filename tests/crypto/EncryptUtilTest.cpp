/*
 * Checks the digest and AES helpers that work on strings: MD5 in several forms, a file digest,
 * encryption to Base64 text and plain Base64. Known answers pin the exact output, and round trips
 * show that arbitrary bytes survive. Failures have to arrive as ScriptError.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "crypto/EncryptUtil.h"
#include "crypto/Hex.h"
#include "platform/engine/ScriptError.h"
#include "support/TempDir.h"

namespace {

using Core::Utilities::EncryptUtil;
using citadel::testing::FromHex;
using citadel::testing::ToHexText;

TEST(EncryptUtil, Md5VariantsDifferOnlyInLetterCaseForAsciiText) {
    const std::string text = "The quick brown fox";
    const std::string lower = EncryptUtil::HashToMD5Hex(text);
    EXPECT_EQ(lower, "a2004f37730b9445670a738fa0fc9ee5");
    EXPECT_EQ(EncryptUtil::md5(text), lower);
    EXPECT_EQ(EncryptUtil::Md5Sum(text), "A2004F37730B9445670A738FA0FC9EE5");
}

TEST(EncryptUtil, Md5SumHashesQuestionMarksForCharactersAboveAscii) {
    const std::string text = "caf\xc3\xa9 \xf0\x9f\x98\x80";  // "café 😀"
    // The accented letter takes two bytes and the emoji four, yet each counts as one question
    // mark, so the replacement goes by character and not by byte.
    EXPECT_EQ(EncryptUtil::Md5Sum(text), EncryptUtil::Md5Sum("caf? ?"));
    // Both sides are in upper case, so a difference can only come from the bytes that were hashed.
    EXPECT_NE(EncryptUtil::Md5Sum(text), [&] {
        std::string up = EncryptUtil::HashToMD5Hex(text);
        for (auto& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return up;
    }());
}

TEST(EncryptUtil, GetfileMD5HashesTheFileAndNamesItsFailure) {
    citadel::testing::TempDir dir;
    EXPECT_EQ(EncryptUtil::GetfileMD5(dir.Write("a.txt", "abc")), "900150983cd24fb0d6963f7d28e17f72");
    try {
        EncryptUtil::GetfileMD5(dir / "missing");
        FAIL();
    } catch (const citadel::ScriptError& e) {
        // rfind with position 0 looks only at the start, so this is a prefix test.
        EXPECT_EQ(std::string(e.what()).rfind("GetfileMD5() fail:", 0), 0u) << e.what();
    }
}

TEST(EncryptUtil, EcbEncryptMatchesFips197AndIsBase64) {
    const std::string key = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const std::string sealed = EncryptUtil::Encrypt(FromHex("00112233445566778899aabbccddeeff"), key);
    // The 16-byte input gets a padding block as well; only the first block is the standard's
    // answer.
    EXPECT_EQ(ToHexText(EncryptUtil::Decode(sealed).substr(0, 16)), "8ea2b7ca516745bfeafc49904b496089");
}

TEST(EncryptUtil, TextRoundTripsRestoreEveryByte) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    // The explicit length 7 keeps the zero byte; without it the string would end after 0xff.
    for (const std::string& text : {std::string(""), std::string("hello"), std::string("\xff\x00\x80 raw", 7),
                                    std::string(1000, '\xc3')}) {
        EXPECT_EQ(EncryptUtil::Decipher(EncryptUtil::Encrypt(text, key), key), text);
        EXPECT_EQ(EncryptUtil::Decode(EncryptUtil::Encode(text)), text);
    }
}

TEST(EncryptUtil, FailuresAreErrors) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    EXPECT_THROW(EncryptUtil::Encrypt("x", "short"), citadel::ScriptError);
    EXPECT_THROW(EncryptUtil::Decipher("!!!", key), citadel::ScriptError);
    EXPECT_THROW(EncryptUtil::Decipher(EncryptUtil::Encrypt("x", key), "fedcba9876543210fedcba9876543210"),
                 citadel::ScriptError);
    EXPECT_THROW(EncryptUtil::Decode("Zg="), citadel::ScriptError);
}

}  // namespace

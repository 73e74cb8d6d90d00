/*
 * Checks the settings-driven asset cipher against answers worked out elsewhere, then its error
 * messages, a simple text scrambler and a file digest. The password, salt and IV come from
 * process-wide build settings, so the fixture saves them before a test and writes them back
 * afterwards. Tests change a setting first and call the cipher next, because a change has to count
 * from the following call on.
 */
#include <gtest/gtest.h>

#include <functional>

#include "crypto/Aes.h"
#include "crypto/AssetCipher.h"
#include "crypto/Base64.h"
#include "crypto/Digest.h"
#include "crypto/Hex.h"
#include "platform/engine/BuildSettings.h"
#include "platform/engine/ScriptError.h"
#include "support/TempDir.h"

namespace {

using citadel::crypto::AssetCipher;
using citadel::engine::BuildSettings;
using citadel::testing::ToHexText;
using Bytes = AssetCipher::Bytes;

// Restores the cipher settings a test changes.
class AssetCipherTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames) _saved.emplace_back(name, BuildSettings::Get(name));
    }
    void TearDown() override {
        for (const auto& [name, value] : _saved) BuildSettings::Set(name, value);
    }

    static constexpr const char* kNames[] = {"aes_iv", "aes_salt", "aes_password"};
    std::vector<std::pair<std::string, std::string>> _saved;
};

// Only ScriptError is turned into text; another exception type passes through and fails the test.
// A call that succeeds gives "no error", which matches none of the expected messages.
std::string MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const citadel::ScriptError& e) {
        return e.what();
    }
    return "no error";
}

// The known answers were made with the openssl command-line tool from the
// development settings: the key by 99 rounds of "openssl dgst -sha1" over
// password and salt, then SHA-1 of that and of "1" followed by it (32 bytes
// of the two); the cipher text by "openssl enc -aes-256-cbc -K key -iv iv".
TEST_F(AssetCipherTest, EncryptionIsCbcWithTheKeyDerivedFromTheSettings) {
    BuildSettings::Set("aes_iv", "A3PKokJoFFTp50RH0kpbIg==");
    BuildSettings::Set("aes_salt", "XV36Skrf9Azedr3aN33AJA==");
    BuildSettings::Set("aes_password", "dqwaqjha");
    const std::string salt = *citadel::crypto::Base64Decode("XV36Skrf9Azedr3aN33AJA==");
    EXPECT_EQ(ToHexText(citadel::crypto::DerivePasswordBytes("dqwaqjha", salt, 100, 32)),
              "97bc350d2fc75fc60acad020ad8f438954d52d7dba9bb2984fb503d50a1939e0");

    // Exactly 16 bytes, one AES block, so the padding adds a whole second block and the sealed
    // text has 32 bytes (64 hex digits).
    const std::string plain = "bundle bytes \x01\x02\xff";
    const std::string sealed = AssetCipher::AESEncrypt(plain);
    EXPECT_EQ(ToHexText(sealed), "fcc5d7bbd7bb481613add555183a63ccc705a18d47446ae5564fc8085197969d");
    EXPECT_EQ(AssetCipher::AESDecrypt(sealed), plain);

    // The byte overload has to agree with the text overload bit for bit, including the byte 0xff.
    const Bytes bytes(plain.begin(), plain.end());
    const Bytes sealedBytes = AssetCipher::AESEncrypt(bytes);
    EXPECT_EQ(std::string(sealedBytes.begin(), sealedBytes.end()), sealed);
    EXPECT_EQ(AssetCipher::AESDecrypt(sealedBytes), bytes);
}

TEST_F(AssetCipherTest, ChangedSettingsTakeEffectDespiteTheCachedKey) {
    // This call makes the cipher derive a key, so the change of password below meets a filled
    // cache.
    const std::string before = AssetCipher::AESEncrypt(std::string("same text"));
    BuildSettings::Set("aes_password", "otherpwd");
    const std::string after = AssetCipher::AESEncrypt(std::string("same text"));
    EXPECT_NE(before, after);
    EXPECT_EQ(AssetCipher::AESDecrypt(after), "same text");
    // The old key's output fails the padding check or decrypts to garbage.
    std::string wrong;
    try {
        wrong = AssetCipher::AESDecrypt(before);
    } catch (const citadel::ScriptError&) {
    }
    EXPECT_NE(wrong, "same text");
}

TEST_F(AssetCipherTest, FailuresCarryTheirMessages) {
    EXPECT_EQ(MessageOf([] { AssetCipher::AESEncrypt(Bytes{}); }), "null0");
    EXPECT_EQ(MessageOf([] { AssetCipher::AESDecrypt(Bytes{}); }), "null4");
    EXPECT_EQ(MessageOf([] { AssetCipher::AESEncrypt(std::string()); }), "null0");
    // CBC cipher text comes in blocks of 16 bytes, so lengths 1 and 17 cannot be whole blocks.
    EXPECT_THROW(AssetCipher::AESDecrypt(std::string("x")), citadel::ScriptError);
    EXPECT_THROW(AssetCipher::AESDecrypt(std::string(17, 'x')), citadel::ScriptError);

    BuildSettings::Set("aes_password", "");
    EXPECT_EQ(MessageOf([] { AssetCipher::AESEncrypt(std::string("a")); }), "null3");
    EXPECT_EQ(MessageOf([] { AssetCipher::AESDecrypt(std::string(16, 'a')); }), "null5");

    // The password is put back so that the IV is the only broken setting left.
    BuildSettings::Set("aes_password", "dqwaqjha");
    BuildSettings::Set("aes_iv", "not base64!");
    EXPECT_THROW(AssetCipher::AESEncrypt(std::string("a")), citadel::ScriptError);
    BuildSettings::Set("aes_iv", "AAAA");  // 3 bytes: not an IV
    EXPECT_THROW(AssetCipher::AESEncrypt(std::string("a")), citadel::ScriptError);
}

TEST_F(AssetCipherTest, SimpleEncryptShiftsUnitsThenEncodesAndDecryptRestores) {
    // "ZGRm" is Base64 of "ddf": a, b and c moved by 3, 2 and 3, so the offset is not the same for
    // each character.
    EXPECT_EQ(AssetCipher::SimpleEncrypt("abc"), "ZGRm");
    EXPECT_EQ(AssetCipher::SimpleDecrypt("ZGRm"), "abc");
    // The samples cover characters of one, three and four UTF-8 bytes; the emoji also needs two
    // units in UTF-16.
    for (const std::string text : {"", "Hello, world", "\xe4\xb8\xad\xe6\x96\x87 mixed", "\xf0\x9f\x98\x80 emoji"})
        EXPECT_EQ(AssetCipher::SimpleDecrypt(AssetCipher::SimpleEncrypt(text)), text);
    EXPECT_THROW(AssetCipher::SimpleDecrypt("%%%"), citadel::ScriptError);
}

TEST_F(AssetCipherTest, GetMD5HashesTheFileAndFailsOnAMissingOne) {
    citadel::testing::TempDir dir;
    const std::string path = dir.Write("a.bin", "abc");
    EXPECT_EQ(AssetCipher::GetMD5(path), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_THROW(AssetCipher::GetMD5(dir / "missing"), citadel::ScriptError);
}

}  // namespace

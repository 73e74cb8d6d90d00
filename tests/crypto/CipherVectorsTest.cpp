// Published test vectors: MD5 (RFC 1321 appendix A.5), SHA-1 (FIPS 180
// examples), AES (FIPS-197 appendix C, SP 800-38A CBC), and the key
// derivation checked against OpenSSL's own iterated digest.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "crypto/Aes.h"
#include "crypto/Base64.h"
#include "crypto/Digest.h"
#include "crypto/Hex.h"
#include "platform/engine/ScriptError.h"
#include "support/TempDir.h"

namespace {

using namespace citadel::crypto;
using citadel::testing::FromHex;
using citadel::testing::ToHexText;

// The Base64 test reuses this pair, with hex holding the Base64 text there.
struct DigestCase {
    std::string input;
    std::string hex;
};

TEST(Digests, Md5MatchesTheRfc1321Suite) {
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToHex(Md5(c.input)), c.hex) << '"' << c.input << '"';
}

TEST(Digests, Sha1MatchesTheFips180Examples) {
    const DigestCase cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // The label is cut to 20 characters, or a failure on the third case would print a million.
    for (const auto& c : cases) EXPECT_EQ(ToHex(Sha1(c.input)), c.hex) << c.input.substr(0, 20);
}

TEST(Digests, FileDigestEqualsTheDigestOfTheFileBytesAndFailsOnMissingFiles) {
    citadel::testing::TempDir dir;
    std::string big(700000, '\0');
    // 131 is odd, so the low byte runs through all 256 values before it repeats: 0, 131, 6 (262 -
    // 256) and so on. Zero bytes and line-end bytes are among them, so a read that stops at a zero
    // or translates line ends would change the digest.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131u) & 0xFFu);
    const auto path = dir.Write("big.bin", big);
    const auto empty = dir.Write("empty.bin", "");

    EXPECT_EQ(Md5OfFile(path), Md5(big));
    EXPECT_EQ(ToHex(*Md5OfFile(empty)), "d41d8cd98f00b204e9800998ecf8427e");

    std::string why;
    EXPECT_FALSE(Md5OfFile(dir / "missing.bin", &why));
    EXPECT_NE(why.find("missing.bin"), std::string::npos);
    // A directory exists but has no file bytes to digest, so it has to fail like a missing file.
    EXPECT_FALSE(Md5OfFile(dir.str(), &why));
}

TEST(Digests, HexCaseFollowsTheRequest) {
    const auto d = Md5("abc");
    EXPECT_EQ(ToHex(d, HexCase::Upper), "900150983CD24FB0D6963F7D28E17F72");
}

struct AesCase {
    const char* key;
    const char* cipher;
};

TEST(Aes, EcbMatchesFips197AppendixC) {
    const std::string plain = FromHex("00112233445566778899aabbccddeeff");
    // The key length picks the variant: 16, 24 and 32 bytes give AES-128, AES-192 and AES-256. The
    // plain text is the same for all three.
    const AesCase cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& c : cases) {
        const std::string key = FromHex(c.key);
        const std::string sealed = AesEcbEncrypt(key, plain);
        ASSERT_EQ(sealed.size(), 32u) << "one data block and one full padding block";
        // Only the first block is the standard's answer; the second holds nothing but padding.
        EXPECT_EQ(ToHexText(sealed.substr(0, 16)), c.cipher);
        EXPECT_EQ(AesEcbDecrypt(key, sealed), plain);
    }
}

TEST(Aes, CbcMatchesSp800_38aAndRoundTrips) {
    const std::string key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
    const std::string plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    const std::string sealed = AesCbcEncrypt(key, iv, plain);
    // Two data blocks and one of padding: 32 + 16. The second block is chained to the first, so
    // its match also checks the chaining.
    ASSERT_EQ(sealed.size(), 48u);
    EXPECT_EQ(ToHexText(sealed.substr(0, 32)),
              "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d");
    EXPECT_EQ(AesCbcDecrypt(key, iv, sealed), plain);
}

TEST(Aes, FailuresAreErrors) {
    const std::string key(32, 'k');
    const std::string iv(16, 'i');
    const std::string sealed = AesCbcEncrypt(key, iv, "some text");
    // Nine bytes of text pad to one block of 16, so 15 bytes are not a whole block.
    EXPECT_THROW(AesCbcDecrypt(key, iv, sealed.substr(0, 15)), citadel::ScriptError) << "truncated";
    // A wrong key is noticed only through the padding, which can look valid by chance. These
    // inputs are fixed and expected to fail; other values would need checking first.
    EXPECT_THROW(AesCbcDecrypt(std::string(32, 'x'), iv, sealed), citadel::ScriptError) << "bad padding";
    // AES takes keys of 16, 24 or 32 bytes and, in CBC mode, an IV of 16.
    EXPECT_THROW(AesCbcEncrypt(std::string(31, 'k'), iv, "x"), citadel::ScriptError) << "short key";
    EXPECT_THROW(AesCbcEncrypt(key, std::string(15, 'i'), "x"), citadel::ScriptError) << "short IV";
    EXPECT_THROW(AesEcbEncrypt(std::string(20, 'k'), "x"), citadel::ScriptError) << "20-byte key";
}

// Lets OpenSSL do the iteration. The salt is joined to the password and the salt argument stays
// null, because EVP_BytesToKey would read exactly 8 bytes there. AES-128 asks for a 16-byte key,
// so the result is the first 16 of SHA-1's 20 bytes.
std::string OpenSslIteratedSha1(const std::string& password, const std::string& salt8, int count) {
    unsigned char key[20];
    EXPECT_EQ(EVP_BytesToKey(EVP_aes_128_cbc(), EVP_sha1(), nullptr,
                             reinterpret_cast<const unsigned char*>((password + salt8).data()),
                             static_cast<int>(password.size() + salt8.size()), count, key, nullptr),
              16);
    // EVP_BytesToKey's first block is SHA-1 applied `count` times to its data.
    return std::string(reinterpret_cast<char*>(key), 16);
}

TEST(KeyDerivation, BlocksAreTheIteratedDigestAndTheCounterExtension) {
    const std::string password = "dqwaqjha";
    const std::string salt = FromHex("5d5dfa4a4adff40cde76bdda377dc024");
    const std::string key = DerivePasswordBytes(password, salt, 100, 32);
    ASSERT_EQ(key.size(), 32u);

    // First block: SHA-1 applied 100 times to password || salt.
    EXPECT_EQ(key.substr(0, 16), OpenSslIteratedSha1(password, salt, 100));

    // Second block: SHA-1("1" || B) where B is the digest applied 99 times.
    std::string b(20, '\0');
    // AES-256 asks for 32 key bytes, so the first 20 are one complete digest; the AES-128 form
    // would cut it to 16. The other 12 come from a second digest and are not used.
    unsigned char full[40];
    EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha1(), nullptr, reinterpret_cast<const unsigned char*>((password + salt).data()),
                   static_cast<int>(password.size() + salt.size()), 99, full, nullptr);
    b.assign(reinterpret_cast<char*>(full), 20);
    const auto second = Sha1("1" + b);
    // 32 = 20 + 12: the first digest is used whole, and the second gives its first 12 bytes for
    // positions 20 to 31.
    EXPECT_EQ(key.substr(20), std::string(reinterpret_cast<const char*>(second.data()), 12));

    // The stream is a prefix stream: asking for less gives the same start.
    EXPECT_EQ(DerivePasswordBytes(password, salt, 100, 20), key.substr(0, 20));
}

TEST(Base64, EncodesAndDecodesTheRfc4648Examples) {
    const DigestCase cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.input), c.hex);
        EXPECT_EQ(Base64Decode(c.hex), c.input);
    }
    // 256 bytes are 85 groups of three and one byte over, so this also covers the form that ends
    // in two padding signs.
    const std::string all = [] {
        std::string s;
        for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
        return s;
    }();
    EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
}

TEST(Base64, RefusesMalformedTextAndSkipsWhiteSpace) {
    // Padding that is missing, short, in the middle or in front is refused, and so are a foreign
    // character and data after the padding.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v!", "Zg==Zg==", "Zm=v", "=Zm9"})
        EXPECT_FALSE(Base64Decode(bad)) << bad;
    EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy"), "foobar");
}

}  // namespace

/*
 * Checks how one string is encoded for storage and how a numbered list of strings is written and
 * parsed. A value goes through Base64, XOR with a key and Base64 again; decoding undoes these
 * steps in reverse.
 */
#include <gtest/gtest.h>

#include "crypto/Base64.h"
#include "crypto/StringKey.h"
#include "crypto/XXTea.h"
#include "platform/engine/ScriptError.h"

namespace {

using namespace citadel::crypto;

const std::string kKey = "Kq7tWz3pN";

TEST(StringKey, ValueIsBase64OfTheXorOfTheBase64Text) {
    const std::string text = "Main Camera";
    const std::string stored = EncodeStringKeyValue(text, kKey);
    const std::string inner = *Base64Decode(stored);
    // XOR with the same key is its own inverse, so this peels off the middle layer.
    EXPECT_EQ(XXTea::DecryptXor(inner, kKey), Base64Encode(text));
    EXPECT_EQ(DecodeStringKeyValue(stored, kKey), text);
}

TEST(StringKey, RoundTripsKeepEveryByte) {
    for (const std::string& text : {std::string("a"), std::string("\xe4\xb8\xad\xe6\x96\x87"), std::string("\x00\xff\x80", 3),
                                   std::string(200, 'x')})
        EXPECT_EQ(DecodeStringKeyValue(EncodeStringKeyValue(text, kKey), kKey), text);
}

TEST(StringKey, DamagedValuesAndWrongKeysAreErrors) {
    EXPECT_THROW(DecodeStringKeyValue("not base64!", kKey), citadel::ScriptError);
    // Under another key the inner text is not Base64 (for this value).
    const std::string stored = EncodeStringKeyValue("LoadEncString", kKey);
    EXPECT_THROW(DecodeStringKeyValue(stored, "zzzzzzzzz"), citadel::ScriptError);
    EXPECT_THROW(EncodeStringKeyValue("x", ""), citadel::ScriptError);
}

TEST(StringKey, ListParsesNumberedEntriesAndFormatsBack) {
    const auto map = ParseStringKeyList("1@#@Hello&#&2@#@World&#&-7@#@");
    EXPECT_EQ(map, (std::map<std::int32_t, std::string>{{-7, ""}, {1, "Hello"}, {2, "World"}}));
    // The map is ordered by number, so -7 comes first whatever the order in the input; an empty
    // text is allowed.
    EXPECT_EQ(FormatStringKeyList(map), "-7@#@&#&1@#@Hello&#&2@#@World");
    EXPECT_EQ(ParseStringKeyList(FormatStringKeyList(map)), map);
    EXPECT_TRUE(ParseStringKeyList("").empty());
}

TEST(StringKey, MalformedListsAreErrors) {
    // In order: a repeated number, a letter for a number, a letter after it, an empty number, a
    // trailing separator, a number too large for 32 bits, and an incomplete marker between number
    // and text.
    for (const char* text : {"1@#@a&#&1@#@b", "x@#@a", "1a@#@b", "@#@b", "1@#@a&#&", "99999999999@#@a", "1#a"})
        EXPECT_THROW(ParseStringKeyList(text), citadel::ScriptError) << text;
}

}  // namespace

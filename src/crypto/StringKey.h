// The string-key resource: short texts stored scrambled and addressed by
// number. Its text is a list of entries "<number>@#@<value>" joined by
// "&#&"; each value is
//   Base64( XOR( Base64(text), key ) )
// with the XOR key repeating over the bytes. The key is the deployment
// setting "string_key_xor", shared by the tool that writes the resource and
// the client that reads it. Texts are byte strings and come back unchanged.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace citadel::crypto {

inline constexpr std::string_view STRING_KEY_ENTRY_GAP = "&#&";
inline constexpr std::string_view STRING_KEY_INFO_GAP = "@#@";

// The XOR key from the build settings; throws ScriptError when it is unset.
std::string StringKeyXorKey();

// One value, scrambled / unscrambled with `key`. DecodeStringKeyValue throws
// ScriptError when the value is not Base64 or the key is wrong (the inner
// text then is not Base64 either). Both throw on an empty key.
std::string EncodeStringKeyValue(std::string_view text, std::string_view key);
std::string DecodeStringKeyValue(std::string_view stored, std::string_view key);

// The list text as a map number -> stored value. Empty text gives an empty
// map; a duplicate number, a number that is not a decimal int32 or an entry
// without "@#@" throws ScriptError naming the entry.
std::map<std::int32_t, std::string> ParseStringKeyList(std::string_view text);

// The list text of `values` (number -> stored value), in ascending order.
std::string FormatStringKeyList(const std::map<std::int32_t, std::string>& values);

}  // namespace citadel::crypto

// Where the framework counts or indexes characters as the managed runtime
// did, it counts UTF-16 code units: a character outside the Basic
// Multilingual Plane counts two. Invalid UTF-8 bytes count one unit each and
// convert to U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace citadel::engine {

// Lone surrogates (U+D800..U+DFFF on their own) are not text: conversions
// replace them with U+FFFD. Byte-level text ciphers that shift UTF-16 units
// can make them, and must get them back, so they ask to keep them (encoded
// as three-byte sequences).
enum class LoneSurrogates { Replace, Keep };

// One code point starting at text[i] (i < text.size()); advances i.
// Malformed input yields U+FFFD and consumes one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& i, LoneSurrogates lone = LoneSurrogates::Replace);
void AppendUtf8(std::string& out, char32_t cp);

std::size_t Utf16Length(std::string_view utf8);
std::u16string Utf8ToUtf16(std::string_view utf8, LoneSurrogates lone = LoneSurrogates::Replace);
std::string Utf16ToUtf8(std::u16string_view utf16, LoneSurrogates lone = LoneSurrogates::Replace);

}  // namespace citadel::engine

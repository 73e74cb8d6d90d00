// Where the framework counts or indexes characters as the managed runtime
// did, it counts UTF-16 code units: a character outside the Basic
// Multilingual Plane counts two. Invalid UTF-8 bytes count one unit each and
// convert to U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace citadel::engine {

std::size_t Utf16Length(std::string_view utf8);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace citadel::engine

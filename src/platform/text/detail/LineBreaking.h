// Character classes the line breaker needs, and UTF-8/UTF-16 helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace citadel::text::detail {

// Decodes the code point at `offset` and sets `length` to its byte count; an
// invalid or cut sequence reads as U+FFFD of one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t offset, std::size_t& length);
void AppendUtf8(std::string& out, char32_t codePoint);
// The number of UTF-16 code units of a UTF-8 text.
std::size_t Utf16Length(std::string_view text);

bool IsSpace(char32_t c);
// Han, kana, CJK symbols and full-width forms: a line may break before and
// after each of them.
bool IsCjk(char32_t c);
// Scripts written without spaces between words (Thai, Lao, Myanmar, Khmer).
bool IsWithoutSpaces(char32_t c);
// Marks that belong to the character before them and never start a line.
bool IsCombiningMark(char32_t c);
// Punctuation that East-Asian rules keep off the start of a line, and off
// the end of one.
bool IsClosingPunctuation(char32_t c);
bool IsOpeningPunctuation(char32_t c);

}  // namespace citadel::text::detail

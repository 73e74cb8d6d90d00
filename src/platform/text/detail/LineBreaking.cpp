/*
 * Converts between UTF-8 and code points and sorts characters into the classes that line breaking
 * asks about. The functions keep no state. Decoding reports how many bytes it used, and callers
 * step through a text by that length, which is at least 1 even for malformed input, so such a loop
 * always ends.
 */
#include "platform/text/detail/LineBreaking.h"

#include <algorithm>
#include <array>

namespace citadel::text::detail {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool InRange(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

template <std::size_t N>
bool IsOneOf(char32_t c, const std::array<char32_t, N>& sorted) {
    return std::binary_search(sorted.begin(), sorted.end(), c);
}

// Sorted, for binary search.
constexpr std::array<char32_t, 38> kClosing = {
    U'!',    U'%',    U')',    U',',    U'.',    U':',    U';',    U'?',    U']',    U'}',
    U'\u00BB', U'\u2019', U'\u201D', U'\u2026', U'\u3001', U'\u3002', U'\u3005', U'\u3009', U'\u300B', U'\u300D',
    U'\u300F', U'\u3011', U'\u3015', U'\u3041', U'\u3043', U'\u3045', U'\u3047', U'\u3049', U'\u3063', U'\u3083',
    U'\u3085', U'\u3087', U'\u30FC', U'\uFF01', U'\uFF09', U'\uFF0C', U'\uFF1A', U'\uFF1F'};
// Must stay in ascending order as well, since a misplaced entry can make the binary search miss
// characters.
constexpr std::array<char32_t, 15> kOpening = {U'(',      U'[',      U'{',      U'\u00AB', U'\u2018',
                                               U'\u201C', U'\u3008', U'\u300A', U'\u300C', U'\u300E',
                                               U'\u3010', U'\u3014', U'\uFF08', U'\uFF3B', U'\uFF5B'};

}  // namespace

// The offset must lie inside the text, because the lead byte is read unchecked. On any error the
// length stays 1, so decoding resumes at the very next byte: a text ending in E2 82 yields two
// U+FFFD.
char32_t DecodeUtf8(std::string_view text, std::size_t offset, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
    const std::size_t left = text.size() - offset;
    const unsigned char lead = byte(0);
    length = 1;
    if (lead < 0x80) return lead;
    std::size_t count = 0;
    char32_t c = 0;
    if ((lead & 0xE0) == 0xC0) count = 2, c = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) count = 3, c = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) count = 4, c = lead & 0x07;
    else return kReplacement;
    // Has to precede the loop, which would otherwise read past the end of a truncated sequence.
    if (count > left) return kReplacement;
    for (std::size_t i = 1; i < count; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return kReplacement;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // Indexed by byte count, this refuses overlong forms: C0 80 decodes to 0, below the 0x80 that
    // two bytes must reach.
    constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[count] || c > 0x10FFFF || InRange(c, 0xD800, 0xDFFF)) return kReplacement;
    length = count;
    return c;
}

// Expects a valid code point, as nothing is checked here. U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Code points from 0x10000 up take a surrogate pair, hence two units; a malformed byte counts as
// one, like the U+FFFD it decodes to.
std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        units += DecodeUtf8(text, i, length) >= 0x10000 ? 2 : 1;
        i += length;
    }
    return units;
}

// U+3000 also falls in a range of IsCjk, so a caller that treats the two classes differently must
// mind which it tests first.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000' || c == U'\u00A0'; }

// Hangul syllables are outside these ranges, so Korean words are not split character by character.
bool IsCjk(char32_t c) {
    return InRange(c, 0x2E80, 0x2FDF) || InRange(c, 0x3000, 0x303F) || InRange(c, 0x3040, 0x30FF) ||
           InRange(c, 0x3400, 0x4DBF) || InRange(c, 0x4E00, 0x9FFF) || InRange(c, 0xF900, 0xFAFF) ||
           InRange(c, 0xFF00, 0xFF60) || InRange(c, 0x20000, 0x2FFFF);
}

bool IsWithoutSpaces(char32_t c) {
    return InRange(c, 0x0E00, 0x0EFF) || InRange(c, 0x1000, 0x109F) || InRange(c, 0x1780, 0x17FF);
}

// Also covers the zero width joiner and the variation selectors, which must stay with the
// character before them.
bool IsCombiningMark(char32_t c) {
    return InRange(c, 0x0300, 0x036F) || c == 0x0E31 || InRange(c, 0x0E34, 0x0E3A) || InRange(c, 0x0E47, 0x0E4E) ||
           c == 0x0EB1 || InRange(c, 0x0EB4, 0x0EBC) || InRange(c, 0x0EC8, 0x0ECD) || InRange(c, 0x17B4, 0x17D3) ||
           InRange(c, 0x102B, 0x103E) || InRange(c, 0x20D0, 0x20FF) || InRange(c, 0xFE20, 0xFE2F) ||
           c == 0x200D || InRange(c, 0xFE00, 0xFE0F);
}

bool IsClosingPunctuation(char32_t c) { return IsOneOf(c, kClosing); }
bool IsOpeningPunctuation(char32_t c) { return IsOneOf(c, kOpening); }

}  // namespace citadel::text::detail

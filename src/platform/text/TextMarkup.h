// The label markup: [rrggbb] or [rrggbbaa] starts a colour and [-] returns
// to the one before; [b] [i] [u] [s] [sub] [sup] and [url=target] start
// bold, italic, underline, strike-through, subscript, superscript and a link,
// each ended by its [/...] tag. Anything else in brackets is text. Parsing
// strips the tags and keeps, for every character, where it came from and
// the style it is drawn in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace citadel::text {

struct TextColor {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    friend constexpr bool operator==(TextColor, TextColor) = default;
};

enum GlyphStyle : std::uint8_t {
    kBold = 1,
    kItalic = 2,
    kUnderline = 4,
    kStrike = 8,
    kSubscript = 16,
    kSuperscript = 32,
};

struct TextStyle {
    // Set when markup chose the colour; the label's own colour otherwise.
    bool hasColor = false;
    TextColor color;
    std::uint8_t flags = 0;
    // Index into MarkedText::links, or -1.
    std::int32_t link = -1;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct MarkedChar {
    char32_t codePoint = 0;
    std::uint32_t byteOffset = 0;  // in the source text
    std::uint32_t byteLength = 0;
    std::uint16_t style = 0;       // index into MarkedText::styles
};

struct MarkedText {
    std::vector<MarkedChar> chars;
    std::vector<TextStyle> styles;
    std::vector<std::string> links;
};

// With `markup` off every character is text.
MarkedText ParseMarkup(std::string_view source, bool markup);
// The text without its tags.
std::string StripMarkup(std::string_view source);

}  // namespace citadel::text

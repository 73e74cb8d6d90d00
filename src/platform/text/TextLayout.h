// Label text layout: markup stripped, characters given to the first font of
// the chain that has them, shaped word by word (each CJK character alone),
// wrapped, fitted by the overflow mode and aligned.
//
// Coordinates are those of the text region: x to the right from its left
// edge, y up from its top edge, so lines go down into negative y. Line k's
// top is -k * (line height + spacingY) - slack * (1 - pivotY), where the
// line height is the (final) font size and slack the region's height left
// over below the printed lines: text sits at the top of a region pivoted at
// its top, in the middle of one pivoted in the middle, at the bottom of one
// pivoted at the bottom.
// `alignmentOffset` moves region coordinates to the label's own (origin at
// its pivot): label-local = region + alignmentOffset.
//
// Wrapping: a line breaks at a forced line feed, after a space, and before
// and after every CJK character. The three rule switches:
// - breakAtSpaces: a word that does not fit moves whole to the next line;
//   off, the line breaks at the first character that does not fit.
// - reduceLastWidth: the last character of a line counts with its ink width
//   (when narrower than its advance) and without the spacing after it, so
//   characters whose ink fits are not pushed to the next line.
// - eastern: scripts written without spaces (Thai, Lao, Myanmar, Khmer) may
//   break between any two characters, and East-Asian rules keep closing
//   punctuation off the start of a line and opening punctuation off its end.
// Combining marks never start a line.
//
// The result is the same for the same text, settings and font files on any
// machine (see FontFace.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/FontFace.h"
#include "platform/text/TextMarkup.h"

namespace citadel::text {

// Texts longer than this are laid out up to the last whole character below it.
inline constexpr std::size_t kMaxLayoutBytes = 256u * 1024u;

enum class Overflow {
    ShrinkContent,  // the font gets smaller until the text fits the region
    ClampContent,   // lines below the region (or beyond the line limit) are cut
    ResizeFreely,   // no wrapping; the region takes the printed size
    ResizeHeight,   // wrapping at the width; the region takes the printed height
};

enum class Alignment { Automatic, Left, Center, Right, Justified };

struct LineBreakRules {
    bool breakAtSpaces = true;
    bool reduceLastWidth = false;
    bool eastern = false;
};

struct LayoutRequest {
    std::string text;
    // The label's font first, then its fallbacks. Empty: nothing is laid out.
    std::vector<std::shared_ptr<FontFace>> fonts;
    int fontSize = 16;
    int width = 100;
    int height = 100;
    Overflow overflow = Overflow::ShrinkContent;
    // Automatic follows pivotX: left of the middle aligns left, right of it right.
    Alignment alignment = Alignment::Automatic;
    // The pivot of the label in its region, (0, 0) bottom left, (1, 1) top right.
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    int spacingX = 0;
    int spacingY = 0;
    int maxLines = 0;  // 0: no limit
    bool markup = true;
    TextColor color;
    LineBreakRules rules;
};

struct GlyphQuad {
    std::uint32_t glyph = 0;
    std::uint16_t font = 0;   // index into LayoutRequest::fonts
    std::uint8_t style = 0;   // GlyphStyle flags
    float size = 0;           // pixel size it is drawn at
    float x = 0, y = 0;       // pen position on the baseline
    float advance = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // ink box
    TextColor color;
    std::int32_t link = -1;   // index into TextLayout::links
    std::uint32_t character = 0;  // index into TextLayout::characters
};

// One printed character (spaces included, line breaks not).
struct CharacterPosition {
    // Its index in processedText in UTF-16 code units, and its byte offset.
    std::int32_t index = 0;
    std::uint32_t byteOffset = 0;
    char32_t codePoint = 0;
    // Left edge of its cell and the vertical middle of its line.
    float x = 0, y = 0;
    float advance = 0;
    std::int32_t line = 0;
};

struct TextLine {
    float x = 0;         // left edge after alignment
    float top = 0;
    float baseline = 0;
    float width = 0;     // printed width
    std::int32_t firstCharacter = 0;
    std::int32_t characterCount = 0;
};

struct TextLayout {
    std::vector<TextLine> lines;
    std::vector<GlyphQuad> glyphs;
    std::vector<CharacterPosition> characters;
    std::vector<std::string> links;
    // The text that was printed: the source with its markup, cut after the
    // last line that fit, a line feed where wrapping broke a line (in place
    // of the space it broke at).
    std::string processedText;
    float printedWidth = 0;
    float printedHeight = 0;
    int fontSize = 0;    // after shrinking
    int width = 0;       // the region after resizing
    int height = 0;
    float alignmentOffsetX = 0;
    float alignmentOffsetY = 0;
    // False when clamping (or shrinking to the smallest size) left text out.
    bool complete = true;
};

TextLayout LayOut(const LayoutRequest& request);

}  // namespace citadel::text

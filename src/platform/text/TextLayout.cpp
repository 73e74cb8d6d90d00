/*
 * Turns marked-up text into positioned lines, characters and glyph quads for a box. LayOut cuts
 * the text to the size limit, Shape parses the markup and shapes the characters once in em units,
 * Fit chooses the font size and the line breaks with LineBreaker, and Printer writes the result.
 * Because shaping does not depend on size, Fit can try many sizes by scaling the same items.
 * LayOut has to fill in the size fields of the result before Printer runs, as Printer places lines
 * by them. y is zero at the top of the box and negative below it.
 */
#include "platform/text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/detail/LineBreaking.h"

namespace citadel::text {
namespace {

using namespace detail;

constexpr float kEpsilon = 1e-3f;
constexpr float kScriptScale = 0.75f;  // sub- and superscript size
constexpr int kMaxFontSize = 4096;

// One character after markup, with its font and its shaped glyphs.
struct Item {
    char32_t codePoint = 0;
    std::uint32_t sourceByte = 0;
    std::uint32_t sourceLength = 0;
    std::uint16_t style = 0;
    std::uint16_t font = 0;
    float advanceEm = 0;   // at size 1
    float inkRightEm = 0;  // right edge of its ink from its pen position
    // Where this item's glyphs start in Shaped::glyphs, set with its first glyph; it means nothing
    // while glyphCount is 0, as for the second letter of a ligature.
    std::uint32_t glyphBegin = 0;
    std::uint32_t glyphCount = 0;
    bool lineFeed = false;
    bool ignored = false;  // carriage returns
    bool space = false;
};

struct ItemGlyph {
    std::uint32_t glyph = 0;
    std::uint16_t font = 0;
    float penEm = 0;  // from the item's pen position
    float offsetXEm = 0, offsetYEm = 0;
    GlyphBox box;
    float unitsToEm = 0;
};

struct Shaped {
    MarkedText marked;
    std::vector<Item> items;
    std::vector<ItemGlyph> glyphs;
};

// The first font in the list that has the character wins. A combining mark stays with the font of
// the character before it when that font has the mark, so that both can be shaped in one run. When
// no font has the character, font 0 is used and shows its glyph for missing characters.
std::uint16_t FontFor(const std::vector<std::shared_ptr<FontFace>>& fonts, char32_t c, const Item* previous) {
    if (previous && IsCombiningMark(c) && fonts[previous->font]->HasGlyph(c)) return previous->font;
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        if (fonts[f]->HasGlyph(c)) return static_cast<std::uint16_t>(f);
    }
    return 0;
}

// Characters shaped together: a word in one font. Spaces, line feeds and
// CJK characters stand alone, so that the shaped runs repeat across texts
// and the face's run cache serves them.
bool StartsRun(const Item& previous, const Item& item) {
    // Style is not compared, so a colour change inside a word leaves its kerning and ligatures
    // whole.
    return item.font != previous.font || item.space || previous.space || item.lineFeed || previous.lineFeed ||
           item.ignored || previous.ignored || IsCjk(item.codePoint) || IsCjk(previous.codePoint);
}

void ShapeRun(const LayoutRequest& request, Shaped& shaped, std::size_t begin, std::size_t end,
              std::string& run, std::vector<std::uint32_t>& itemOfByte) {
    Item& first = shaped.items[begin];
    if (first.lineFeed || first.ignored) return;
    run.clear();
    itemOfByte.clear();
    for (std::size_t i = begin; i < end; ++i) {
        AppendUtf8(run, shaped.items[i].codePoint == U'\t' ? U' ' : shaped.items[i].codePoint);
        // Each byte of the run maps to the item it came from: for "aé" starting at item 5 the
        // table is 5, 6, 6. HarfBuzz reports byte offsets as clusters, so this finds a glyph's
        // owner.
        itemOfByte.resize(run.size(), static_cast<std::uint32_t>(i));
    }
    FontFace& face = *request.fonts[first.font];
    const float unitsToEm = 1.0f / static_cast<float>(face.unitsPerEm());
    for (const ShapedGlyph& g : face.Shape(run)) {
        const std::uint32_t owner = g.cluster < itemOfByte.size() ? itemOfByte[g.cluster] : static_cast<std::uint32_t>(end - 1);
        Item& item = shaped.items[owner];
        // An item's glyphs must lie next to each other for begin and count to describe them; the
        // ascending clusters of a left-to-right run see to that. A ligature belongs wholly to its
        // first character, and the others keep no glyphs and no advance.
        if (item.glyphCount == 0) item.glyphBegin = static_cast<std::uint32_t>(shaped.glyphs.size());
        ItemGlyph glyph;
        glyph.glyph = g.glyph;
        glyph.font = first.font;
        glyph.penEm = item.advanceEm;
        glyph.offsetXEm = static_cast<float>(g.offsetX) * unitsToEm;
        glyph.offsetYEm = static_cast<float>(g.offsetY) * unitsToEm;
        glyph.box = g.box;
        glyph.unitsToEm = unitsToEm;
        item.inkRightEm = std::max(item.inkRightEm, glyph.penEm + glyph.offsetXEm + static_cast<float>(glyph.box.xMax) * unitsToEm);
        item.advanceEm += static_cast<float>(g.advance) * unitsToEm;
        ++item.glyphCount;
        shaped.glyphs.push_back(glyph);
    }
}

Shaped Shape(const LayoutRequest& request, std::string_view source) {
    Shaped shaped;
    shaped.marked = ParseMarkup(source, request.markup);
    shaped.items.reserve(shaped.marked.chars.size());
    for (const MarkedChar& c : shaped.marked.chars) {
        Item item;
        item.codePoint = c.codePoint;
        item.sourceByte = c.byteOffset;
        item.sourceLength = c.byteLength;
        item.style = c.style;
        item.lineFeed = c.codePoint == U'\n';
        item.ignored = c.codePoint == U'\r';
        item.space = IsSpace(c.codePoint);
        if (!item.lineFeed && !item.ignored) {
            item.font = FontFor(request.fonts, c.codePoint, shaped.items.empty() ? nullptr : &shaped.items.back());
        }
        shaped.items.push_back(item);
    }
    shaped.glyphs.reserve(shaped.items.size());
    std::string run;
    std::vector<std::uint32_t> itemOfByte;
    std::size_t begin = 0;
    for (std::size_t i = 1; i <= shaped.items.size(); ++i) {
        if (i == shaped.items.size() || StartsRun(shaped.items[i - 1], shaped.items[i])) {
            if (begin < i) ShapeRun(request, shaped, begin, i, run, itemOfByte);
            begin = i;
        }
    }
    return shaped;
}

struct LineSpan {
    std::size_t begin = 0, end = 0;  // items [begin, end)
    // The space or line feed the line ended at, replaced by the break; or -1.
    std::ptrdiff_t consumed = -1;
    bool paragraphEnd = false;
    float width = 0;
};

// Breaks one set of shaped items into lines at one font size. It keeps references to the items and
// styles, so the Shaped must outlive it.
class LineBreaker {
public:
    LineBreaker(const LayoutRequest& request, const Shaped& shaped, float size)
        : _rules(request.rules), _items(shaped.items), _styles(shaped.marked.styles), _size(size),
          _spacingX(static_cast<float>(request.spacingX)) {}

    float Advance(const Item& item) const { return item.advanceEm * Scale(item); }
    float Scale(const Item& item) const {
        const std::uint8_t flags = _styles[item.style].flags;
        return (flags & (kSubscript | kSuperscript)) ? _size * kScriptScale : _size;
    }

    // Adds up advances until an item would pass the width, then ends the line where BreakBefore
    // says and goes on from there. With characters 10 wide, a width of 30 and breaking at spaces,
    // "a bc" overflows at c (30 + 10), goes back to the space and gives "a" and "bc". An empty
    // text gives one empty line, and so does what follows a final line feed.
    std::vector<LineSpan> Break(float wrapWidth) const {
        std::vector<LineSpan> lines;
        std::size_t begin = 0;
        float pen = 0;
        for (std::size_t i = 0; i < _items.size();) {
            const Item& item = _items[i];
            if (item.lineFeed) {
                // The line feed lies just outside the span, at index end, while a space that a
                // line broke at lies inside it as the last item. Code that reads consumed has to
                // allow for both.
                lines.push_back(Finish({begin, i, static_cast<std::ptrdiff_t>(i), true}));
                begin = ++i;
                pen = 0;
                continue;
            }
            if (item.ignored) {
                ++i;
                continue;
            }
            // Spaces may hang over the edge without forcing a break, and the first item of a line
            // is accepted however wide it is, so that the loop moves on.
            if (i > begin && !item.space && pen + Measured(item) > wrapWidth + kEpsilon) {
                const std::size_t at = BreakBefore(begin, i);
                const bool afterSpace = _items[at - 1].space;
                lines.push_back(Finish({begin, at, afterSpace ? static_cast<std::ptrdiff_t>(at - 1) : -1, false}));
                begin = i = at;
                pen = 0;
                continue;
            }
            pen += Advance(item) + _spacingX;
            ++i;
        }
        lines.push_back(Finish({begin, _items.size(), -1, true}));
        return lines;
    }

private:
    float Measured(const Item& item) const {
        const float advance = Advance(item);
        // With reduceLastWidth the last character of a line counts up to its ink when that is less
        // than its advance: 0.6 em of advance and 0.5 em of ink at size 20 give 10 instead of 12.
        return _rules.reduceLastWidth ? std::min(advance, item.inkRightEm * Scale(item)) : advance;
    }

    bool CanBreakBefore(const Item& previous, const Item& item) const {
        const char32_t p = previous.codePoint, c = item.codePoint;
        // The order of the tests matters. A break before a space is refused first, so with several
        // spaces in a row the line ends after the last of them; a preceding space then allows the
        // break before the punctuation rule is asked.
        if (item.space || IsCombiningMark(c)) return false;
        if (previous.space) return true;
        if (_rules.eastern && (IsClosingPunctuation(c) || IsOpeningPunctuation(p))) return false;
        if (IsCjk(p) || IsCjk(c)) return true;
        return _rules.eastern && (IsWithoutSpaces(p) || IsWithoutSpaces(c));
    }

    // Where a line that overflows at item `overflow` ends: at the last break
    // opportunity, or at the overflowing character itself.
    std::size_t BreakBefore(std::size_t begin, std::size_t overflow) const {
        if (_rules.breakAtSpaces) {
            for (std::size_t j = overflow; j > begin; --j) {
                if (CanBreakBefore(_items[j - 1], _items[j])) return j;
            }
        }
        std::size_t j = overflow;
        // Moves the break back so that a mark or closing punctuation takes the character before it
        // along to the next line. It stops at begin + 1 even if the rule is not yet met, since a
        // line without items would keep Break at the same place forever.
        while (j > begin + 1 && (IsCombiningMark(_items[j].codePoint) ||
                                 (_rules.eastern && IsClosingPunctuation(_items[j].codePoint)))) {
            --j;
        }
        return j;
    }

    // The printed width: trailing spaces and the spacing after the last
    // character do not count.
    LineSpan Finish(LineSpan line) const {
        // Two characters 10 wide with a spacing of 2 and a space after them measure 10 + 2 + 10 =
        // 22. A line with nothing but spaces keeps last at -1 and has width 0.
        std::ptrdiff_t last = -1;
        for (std::size_t i = line.end; i > line.begin; --i) {
            const Item& item = _items[i - 1];
            if (!item.space && !item.ignored) {
                last = static_cast<std::ptrdiff_t>(i - 1);
                break;
            }
        }
        float width = 0;
        for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(line.begin); i < last; ++i) {
            if (!_items[static_cast<std::size_t>(i)].ignored) width += Advance(_items[static_cast<std::size_t>(i)]) + _spacingX;
        }
        if (last >= 0) width += Measured(_items[static_cast<std::size_t>(last)]);
        line.width = std::max(width, 0.0f);
        return line;
    }

    LineBreakRules _rules;
    const std::vector<Item>& _items;
    const std::vector<TextStyle>& _styles;
    float _size;
    float _spacingX;
};

// How many lines of `size` fit a height.
std::size_t LinesFitting(float height, float size, float spacingY) {
    if (height + kEpsilon < size) return 0;
    const float step = size + spacingY;
    // With spacing this negative, further lines take up no more height, so there is no limit, and
    // the division below is avoided.
    if (step <= 0) return std::numeric_limits<std::size_t>::max();
    // The first line needs its size alone and each later one a step: height 50, size 20 and
    // spacing 5 give 1 + floor(30 / 25) = 2 lines.
    return 1 + static_cast<std::size_t>(std::floor((height - size + kEpsilon) / step));
}

float PrintedHeight(std::size_t lines, float size, float spacingY) {
    return lines == 0 ? 0.0f : static_cast<float>(lines) * size + static_cast<float>(lines - 1) * spacingY;
}

float PrintedWidth(const std::vector<LineSpan>& lines) {
    float width = 0;
    for (const LineSpan& line : lines) width = std::max(width, line.width);
    return width;
}

Alignment Resolve(Alignment alignment, float pivotX) {
    if (alignment != Alignment::Automatic) return alignment;
    if (pivotX < 0.5f - kEpsilon) return Alignment::Left;
    if (pivotX > 0.5f + kEpsilon) return Alignment::Right;
    return Alignment::Center;
}

struct Fitted {
    int size = 0;
    std::vector<LineSpan> lines;
    bool complete = true;
};

Fitted Fit(const LayoutRequest& request, const Shaped& shaped) {
    const float spacingY = static_cast<float>(request.spacingY);
    const std::size_t maxLines = request.maxLines > 0 ? static_cast<std::size_t>(request.maxLines)
                                                      : std::numeric_limits<std::size_t>::max();
    const float width = static_cast<float>(request.width);
    const float height = static_cast<float>(request.height);
    Fitted fitted;
    fitted.size = std::clamp(request.fontSize, 1, kMaxFontSize);
    auto keep = [&fitted](std::size_t count) {
        if (fitted.lines.size() > count) {
            fitted.lines.resize(count);
            fitted.complete = false;
        }
    };
    switch (request.overflow) {
    case Overflow::ResizeFreely:
        fitted.lines = LineBreaker(request, shaped, static_cast<float>(fitted.size)).Break(std::numeric_limits<float>::infinity());
        keep(maxLines);
        break;
    case Overflow::ResizeHeight:
        fitted.lines = LineBreaker(request, shaped, static_cast<float>(fitted.size)).Break(width);
        keep(maxLines);
        break;
    case Overflow::ClampContent:
        fitted.lines = LineBreaker(request, shaped, static_cast<float>(fitted.size)).Break(width);
        keep(std::min(maxLines, LinesFitting(height, static_cast<float>(fitted.size), spacingY)));
        break;
    case Overflow::ShrinkContent:
        // Goes down one size at a time and breaks the lines anew for each, since a smaller size
        // moves the breaks. The width is tested as well as the line count because a single
        // character wider than the box still gets a line. At size 1 the surplus lines are cut, and
        // the break keeps the size from reaching 0.
        for (; fitted.size >= 1; --fitted.size) {
            const float size = static_cast<float>(fitted.size);
            fitted.lines = LineBreaker(request, shaped, size).Break(width);
            const std::size_t allowed = std::min(maxLines, LinesFitting(height, size, spacingY));
            if (fitted.lines.size() <= allowed && PrintedWidth(fitted.lines) <= width + kEpsilon) return fitted;
            if (fitted.size == 1) {
                keep(allowed);
                break;
            }
        }
        break;
    }
    return fitted;
}

// Writes the processed text and the printed characters and glyphs.
class Printer {
public:
    Printer(const LayoutRequest& request, const Shaped& shaped, std::string_view source, TextLayout& out)
        : _request(request), _shaped(shaped), _source(source), _out(out) {}

    void Print(const Fitted& fitted) {
        const float size = static_cast<float>(fitted.size);
        const LineBreaker measure(_request, _shaped, size);
        const FontFace& primary = *_request.fonts.front();
        // Shares out the line's height between ascender and descender of the first font: 800 and
        // -200 at size 20 put the baseline 16 below the top. The first font decides for the whole
        // line, so fallback characters do not shift it.
        const float ascent = size * static_cast<float>(primary.ascender()) /
                             static_cast<float>(std::max(primary.ascender() - primary.descender(), 1));
        const float step = size + static_cast<float>(_request.spacingY);
        const float slack = std::max(static_cast<float>(_out.height) - _out.printedHeight, 0.0f);
        // The pivot places the printed lines in the box: with 40 spare pixels, pivotY 1 starts
        // them at the top, 0.5 at -20 and 0 at -40.
        const float firstTop = -slack * (1.0f - std::clamp(_request.pivotY, 0.0f, 1.0f));
        const Alignment alignment = Resolve(_request.alignment, _request.pivotX);
        std::size_t cursor = 0;
        for (std::size_t k = 0; k < fitted.lines.size(); ++k) {
            const LineSpan& span = fitted.lines[k];
            const bool last = k + 1 == fitted.lines.size();
            const std::size_t lineStartOut = _out.processedText.size();
            const std::size_t lineCursor = cursor;
            // Has to come before the characters of the line, because Utf16IndexOf counts in the
            // text appended here.
            AppendLineText(span, last, fitted.complete, cursor);

            TextLine line;
            line.top = firstTop - static_cast<float>(k) * step;
            line.baseline = line.top - ascent;
            line.width = span.width;
            line.firstCharacter = static_cast<std::int32_t>(_out.characters.size());
            float extra = 0;
            line.x = LineX(alignment, span, extra);
            if (alignment == Alignment::Justified && extra > 0) line.width = static_cast<float>(_out.width);
            float pen = line.x;
            std::size_t printed = 0;
            for (std::size_t i = span.begin; i < span.end; ++i) {
                const Item& item = _shaped.items[i];
                if (item.ignored || static_cast<std::ptrdiff_t>(i) == span.consumed) continue;
                // Turns a source offset into one in processedText, which has gained a line feed
                // wherever a line broke without using up a space. For two 3-byte characters on
                // separate lines, the second is at source byte 3 and output byte 4.
                const std::size_t outByte = lineStartOut + (item.sourceByte - lineCursor);
                PrintCharacter(measure, item, outByte, pen, line, static_cast<std::int32_t>(k));
                pen += measure.Advance(item) + static_cast<float>(_request.spacingX) + extra;
                ++printed;
            }
            line.characterCount = static_cast<std::int32_t>(printed);
            _out.lines.push_back(line);
        }
    }

private:
    void AppendLineText(const LineSpan& span, bool last, bool complete, std::size_t& cursor) {
        const auto& items = _shaped.items;
        std::size_t end;
        if (last) {
            // When no lines were dropped, the last one takes the rest of the source, so markup
            // after its last character is kept.
            end = complete ? _source.size() : LastItemEnd(span, cursor);
        } else {
            // Markup in front of the next line's first item stays on this line, unless a space or
            // line feed was consumed: then the cut is at that item and the markup behind it goes
            // to the next line.
            end = span.consumed >= 0 ? items[static_cast<std::size_t>(span.consumed)].sourceByte : items[span.end].sourceByte;
        }
        _out.processedText.append(_source.substr(cursor, end - cursor));
        if (last) return;
        _out.processedText += '\n';
        cursor = span.consumed >= 0 ? end + items[static_cast<std::size_t>(span.consumed)].sourceLength : end;
    }

    // Where the printed text of a line ends: the space it broke at goes
    // with the break.
    std::size_t LastItemEnd(const LineSpan& span, std::size_t cursor) const {
        std::size_t end = span.end;
        if (end > span.begin && static_cast<std::ptrdiff_t>(end - 1) == span.consumed) --end;
        if (end == span.begin) return cursor;
        const Item& item = _shaped.items[end - 1];
        return item.sourceByte + item.sourceLength;
    }

    float LineX(Alignment alignment, const LineSpan& span, float& extra) const {
        const float room = static_cast<float>(_out.width) - span.width;
        switch (alignment) {
        case Alignment::Center: return room / 2;
        case Alignment::Right: return room;
        case Alignment::Justified: {
            // Counts characters, not gaps: 4 of them with 30 pixels of room get 30 / 3 = 10 extra
            // after each, which brings the last visible one to the right edge. Lines that end a
            // paragraph keep their natural spacing.
            const std::size_t gaps = PrintedCount(span);
            if (!span.paragraphEnd && gaps > 1 && room > 0) extra = room / static_cast<float>(gaps - 1);
            return 0;
        }
        default: return 0;
        }
    }

    std::size_t PrintedCount(const LineSpan& span) const {
        std::size_t last = span.begin;
        for (std::size_t i = span.begin; i < span.end; ++i) {
            const Item& item = _shaped.items[i];
            if (!item.space && !item.ignored) last = i + 1;
        }
        return last - span.begin;
    }

    void PrintCharacter(const LineBreaker& measure, const Item& item, std::size_t outByte, float pen,
                        const TextLine& line, std::int32_t lineIndex) {
        CharacterPosition c;
        c.index = static_cast<std::int32_t>(Utf16IndexOf(outByte));
        c.byteOffset = static_cast<std::uint32_t>(outByte);
        c.codePoint = item.codePoint;
        c.x = pen;
        c.y = line.top - static_cast<float>(_out.fontSize) / 2;
        c.advance = measure.Advance(item);
        c.line = lineIndex;
        const auto characterIndex = static_cast<std::uint32_t>(_out.characters.size());
        _out.characters.push_back(c);

        const TextStyle& style = _shaped.marked.styles[item.style];
        const float scale = measure.Scale(item);
        float rise = 0;
        // Both shifts are taken from the full font size, not the reduced one: at size 20 a
        // superscript rises 7 and a subscript drops 3.
        if (style.flags & kSuperscript) rise = static_cast<float>(_out.fontSize) * 0.35f;
        if (style.flags & kSubscript) rise = -static_cast<float>(_out.fontSize) * 0.15f;
        const TextColor color = ColorOf(style);
        for (std::uint32_t g = item.glyphBegin; g < item.glyphBegin + item.glyphCount; ++g) {
            const ItemGlyph& glyph = _shaped.glyphs[g];
            if (glyph.box.xMax <= glyph.box.xMin || glyph.box.yMax <= glyph.box.yMin) continue;
            // The scale already holds the font size, so this is pixels per font unit: with 1000
            // units to the em, size 20 gives 0.02, and a box edge at 500 lies 10 pixels along.
            const float unit = glyph.unitsToEm * scale;
            GlyphQuad quad;
            quad.glyph = glyph.glyph;
            quad.font = glyph.font;
            quad.style = style.flags;
            quad.size = scale;
            quad.x = pen + (glyph.penEm + glyph.offsetXEm) * scale;
            quad.y = line.baseline + glyph.offsetYEm * scale + rise;
            quad.advance = c.advance;
            quad.x0 = quad.x + static_cast<float>(glyph.box.xMin) * unit;
            quad.x1 = quad.x + static_cast<float>(glyph.box.xMax) * unit;
            quad.y0 = quad.y + static_cast<float>(glyph.box.yMin) * unit;
            quad.y1 = quad.y + static_cast<float>(glyph.box.yMax) * unit;
            quad.color = color;
            quad.link = style.link;
            quad.character = characterIndex;
            _out.glyphs.push_back(quad);
        }
    }

    TextColor ColorOf(const TextStyle& style) const {
        if (!style.hasColor) return _request.color;
        TextColor color = style.color;
        // The request's alpha fades the style's own, and adding 127 rounds to nearest: 128 and 128
        // give 16511 / 255 = 64.
        color.a = static_cast<std::uint8_t>((static_cast<unsigned>(color.a) * _request.color.a + 127) / 255);
        return color;
    }

    // Characters come in order, so the UTF-16 count advances incrementally.
    std::size_t Utf16IndexOf(std::size_t outByte) {
        // Only the bytes since the last call are counted, so outByte must not go down between
        // calls. A 3-byte character moves the index by 1 and a 4-byte one by 2.
        _utf16 += Utf16Length(std::string_view(_out.processedText).substr(_counted, outByte - _counted));
        _counted = outByte;
        return _utf16;
    }

    const LayoutRequest& _request;
    const Shaped& _shaped;
    std::string_view _source;
    TextLayout& _out;
    std::size_t _counted = 0;
    std::size_t _utf16 = 0;
};

std::string_view Bounded(std::string_view text) {
    if (text.size() <= kMaxLayoutBytes) return text;
    // Goes back over UTF-8 continuation bytes (10xxxxxx), so that a character crossing the limit
    // is dropped whole instead of cut.
    std::size_t end = kMaxLayoutBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

TextLayout LayOut(const LayoutRequest& request) {
    TextLayout out;
    out.width = std::max(request.width, 0);
    out.height = std::max(request.height, 0);
    if (request.fonts.empty() || !request.fonts.front()) {
        out.complete = request.text.empty();
        return out;
    }
    const std::string_view source = Bounded(request.text);
    const Shaped shaped = Shape(request, source);
    const Fitted fitted = Fit(request, shaped);
    out.fontSize = fitted.size;
    out.complete = fitted.complete && source.size() == request.text.size();
    out.links = shaped.marked.links;
    out.printedWidth = PrintedWidth(fitted.lines);
    out.printedHeight = PrintedHeight(fitted.lines.size(), static_cast<float>(fitted.size),
                                      static_cast<float>(request.spacingY));
    // The tolerance keeps a width of 100.0005 from being rounded up to 101.
    if (request.overflow == Overflow::ResizeFreely) out.width = static_cast<int>(std::ceil(out.printedWidth - kEpsilon));
    if (request.overflow == Overflow::ResizeFreely || request.overflow == Overflow::ResizeHeight) {
        out.height = static_cast<int>(std::ceil(out.printedHeight - kEpsilon));
    }
    const float pivotX = std::clamp(request.pivotX, 0.0f, 1.0f);
    const float pivotY = std::clamp(request.pivotY, 0.0f, 1.0f);
    // The way from the pivot to the box's top left corner: pivot 0.5, 0.5 in a box of 200 by 100
    // gives -100 and 50.
    out.alignmentOffsetX = -pivotX * static_cast<float>(out.width);
    out.alignmentOffsetY = (1.0f - pivotY) * static_cast<float>(out.height);
    Printer(request, shaped, source, out).Print(fitted);
    return out;
}

}  // namespace citadel::text

/*
 * Turns label source text into a list of characters that each carry a style index. ParseMarkup
 * walks the source once and offers each bracketed run to MarkupParser, which either changes its
 * current style or refuses the run, leaving the bracket as text. After an accepted tag the current
 * style is looked up or added in the shared style table, and its index is stamped on the
 * characters that follow. StripMarkup reuses the same walk, so both agree on what a tag is.
 */
#include "platform/text/TextMarkup.h"

#include <algorithm>
#include <optional>

#include "platform/text/detail/LineBreaking.h"

namespace citadel::text {
namespace {

// Colour pushes nest; a hostile text cannot grow the stack without bound.
constexpr std::size_t kMaxColorDepth = 64;
// Counts the bytes between the brackets; a longer run, such as a very long url target, is printed
// as text.
constexpr std::size_t kMaxTagLength = 256;

std::optional<std::uint8_t> HexByte(std::string_view two) {
    std::uint8_t value = 0;
    for (char c : two) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = static_cast<std::uint8_t>(value * 16 + digit);
    }
    return value;
}

// The length check comes first so that the substr calls stay in range. "ff800080" gives 255, 128,
// 0 with alpha 128; six digits give alpha 255. A word made only of hex letters, such as "facade",
// also counts as a colour.
std::optional<TextColor> HexColor(std::string_view tag) {
    if (tag.size() != 6 && tag.size() != 8) return std::nullopt;
    TextColor color;
    auto r = HexByte(tag.substr(0, 2)), g = HexByte(tag.substr(2, 2)), b = HexByte(tag.substr(4, 2));
    auto a = tag.size() == 8 ? HexByte(tag.substr(6, 2)) : std::optional<std::uint8_t>(255);
    if (!r || !g || !b || !a) return std::nullopt;
    color = {*r, *g, *b, *a};
    return color;
}

std::uint8_t FlagOf(std::string_view name) {
    if (name == "b") return kBold;
    if (name == "i") return kItalic;
    if (name == "u") return kUnderline;
    if (name == "s") return kStrike;
    if (name == "sub") return kSubscript;
    if (name == "sup") return kSuperscript;
    return 0;
}

class MarkupParser {
public:
    // The default style goes in at index 0, which ParseMarkup relies on for characters before the
    // first tag.
    explicit MarkupParser(MarkedText& out) : _out(out) { _out.styles.push_back({}); }

    // Applies the tag (without brackets); false when it is no tag.
    bool Apply(std::string_view tag) {
        if (tag == "-") return PopColor();
        if (auto color = HexColor(tag)) return PushColor(*color);
        const bool closing = !tag.empty() && tag.front() == '/';
        const std::string_view name = closing ? tag.substr(1) : tag;
        if (const std::uint8_t flag = FlagOf(name)) {
            // Flags are bits, not counters: after [b][b] a single [/b] ends bold.
            _current.flags = closing ? (_current.flags & ~flag) : (_current.flags | flag);
            return true;
        }
        if (closing && name == "url") {
            _current.link = -1;
            return true;
        }
        if (!closing && name.substr(0, 4) == "url=") {
            // Every opening tag adds its own entry, even for a repeated target, and replaces a
            // link still open.
            _current.link = static_cast<std::int32_t>(_out.links.size());
            _out.links.emplace_back(name.substr(4));
            return true;
        }
        return false;
    }

    std::uint16_t StyleIndex() {
        auto it = std::find(_out.styles.begin(), _out.styles.end(), _current);
        if (it != _out.styles.end()) return static_cast<std::uint16_t>(it - _out.styles.begin());
        // A full table hands out its last entry, so the index still fits 16 bits.
        if (_out.styles.size() >= 0xFFFF) return static_cast<std::uint16_t>(_out.styles.size() - 1);
        _out.styles.push_back(_current);
        return static_cast<std::uint16_t>(_out.styles.size() - 1);
    }

private:
    bool PushColor(TextColor color) {
        if (_colors.size() >= kMaxColorDepth) return true;
        // The whole style is saved, but PopColor restores only its colour part, so in
        // [ff0000][b][-]x the x stays bold.
        _colors.push_back(_current);
        _current.hasColor = true;
        _current.color = color;
        return true;
    }
    bool PopColor() {
        if (!_colors.empty()) {
            const TextStyle before = _colors.back();
            _colors.pop_back();
            _current.hasColor = before.hasColor;
            _current.color = before.color;
        }
        return true;
    }

    MarkedText& _out;
    TextStyle _current;
    std::vector<TextStyle> _colors;
};

}  // namespace

MarkedText ParseMarkup(std::string_view source, bool markup) {
    MarkedText out;
    MarkupParser parser(out);
    out.chars.reserve(source.size());
    std::uint16_t style = 0;
    for (std::size_t i = 0; i < source.size();) {
        if (markup && source[i] == '[') {
            const std::size_t end = source.find(']', i + 1);
            if (end != std::string_view::npos && end - i - 1 <= kMaxTagLength &&
                parser.Apply(source.substr(i + 1, end - i - 1))) {
                style = parser.StyleIndex();
                i = end + 1;
                continue;
            }
        }
        // Only the opening bracket of a refused run is consumed here, so a tag inside it is still
        // found: "[a[b]" prints "[a" and then turns bold on.
        std::size_t length = 1;
        const char32_t c = detail::DecodeUtf8(source, i, length);
        out.chars.push_back({c, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(length), style});
        i += length;
    }
    return out;
}

// Copies the original bytes, so malformed UTF-8 passes through unchanged instead of becoming
// U+FFFD.
std::string StripMarkup(std::string_view source) {
    std::string text;
    for (const MarkedChar& c : ParseMarkup(source, true).chars) text.append(source.substr(c.byteOffset, c.byteLength));
    return text;
}

}  // namespace citadel::text

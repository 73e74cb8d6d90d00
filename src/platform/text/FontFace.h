// One font face loaded from a TrueType/OpenType file or from its bytes.
//
// Metrics never depend on hinting or on the machine: HarfBuzz shapes with
// its own OpenType tables at a scale of one font unit per unit, FreeType reads
// glyph boxes unscaled and unhinted (FT_LOAD_NO_SCALE), and layout scales
// font units to pixels in single precision. The same font file therefore
// gives the same positions everywhere.
//
// A face caches what layout asks of it again and again: the glyph of a
// code point, the box of a glyph, and the shaped glyphs of a short run of
// text (a word, one CJK character). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct FT_FaceRec_;
struct hb_font_t;

namespace citadel::text {

// Font files larger than this are refused before FreeType sees them.
inline constexpr std::size_t kMaxFontBytes = 64u * 1024u * 1024u;

// A glyph's ink box in font units, y up from the baseline.
struct GlyphBox {
    std::int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// One glyph of a shaped run, in font units. `cluster` is the byte offset in
// the run of the first character the glyph belongs to.
struct ShapedGlyph {
    std::uint32_t glyph = 0;
    std::uint32_t cluster = 0;
    std::int32_t advance = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    GlyphBox box;
};

class FontFace {
public:
    // Loads face `faceIndex` of a collection (0 for a plain font file). On
    // failure returns nullptr and says why in `error`: empty or oversized
    // bytes, a file FreeType cannot read, a face index out of range, a face
    // without outlines or Unicode map.
    static std::shared_ptr<FontFace> FromBytes(std::string name, std::vector<std::uint8_t> bytes,
                                               int faceIndex, std::string* error);
    static std::shared_ptr<FontFace> FromFile(const std::string& path, int faceIndex, std::string* error);

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& name() const { return _name; }
    // The file it was read from; empty when loaded from bytes.
    const std::string& path() const { return _path; }
    int faceIndex() const { return _faceIndex; }
    const std::string& familyName() const { return _family; }
    // The bytes of the font file, alive as long as the face.
    const std::vector<std::uint8_t>& bytes() const { return _bytes; }
    // For drawing with the face (a renderer may make its own font from it).
    FT_FaceRec_* ftFace() const { return _ftFace; }

    int unitsPerEm() const { return _unitsPerEm; }
    int ascender() const { return _ascender; }    // font units above the baseline
    int descender() const { return _descender; }  // font units below it, negative

    // 0 when the face has no glyph for the code point.
    std::uint32_t GlyphOf(char32_t codePoint);
    bool HasGlyph(char32_t codePoint) { return GlyphOf(codePoint) != 0; }
    const GlyphBox& BoxOf(std::uint32_t glyph);
    // The unshaped advance of a glyph in font units (FreeType, unscaled).
    std::int32_t AdvanceOf(std::uint32_t glyph);

    // The glyphs of a run of text in one direction (left to right) and one
    // font, shaped by HarfBuzz; cached by the run's bytes. The result of a
    // run too long to cache lives until the next call.
    const std::vector<ShapedGlyph>& Shape(std::string_view run);
    // Shapes without looking at or filling the cache (boxes left empty).
    std::vector<ShapedGlyph> ShapeUncached(std::string_view run) const;

    std::size_t cachedRuns() const { return _runs.size(); }

private:
    FontFace() = default;

    std::string _name;
    std::string _path;
    std::string _family;
    int _faceIndex = 0;
    std::vector<std::uint8_t> _bytes;
    std::shared_ptr<void> _library;  // outlives _ftFace
    FT_FaceRec_* _ftFace = nullptr;
    hb_font_t* _hbFont = nullptr;
    int _unitsPerEm = 1000;
    int _ascender = 0;
    int _descender = 0;

    std::unordered_map<char32_t, std::uint32_t> _glyphOfCodePoint;
    std::unordered_map<std::uint32_t, GlyphBox> _boxes;
    std::unordered_map<std::uint32_t, std::int32_t> _advances;
    // Looked up by string_view, without making a key string.
    struct RunHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::vector<ShapedGlyph>, RunHash, std::equal_to<>> _runs;
    std::vector<ShapedGlyph> _longRun;
};

}  // namespace citadel::text

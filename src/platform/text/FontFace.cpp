/*
 * Opens a font so that FreeType and HarfBuzz read the same byte buffer, then answers layout's
 * questions in font units. FromFile reads the file and hands over to FromBytes, which checks the
 * input and builds both fonts. Shape is the main path: a run missing from the cache goes through
 * ShapeUncached, gets its glyph boxes from BoxOf and is stored. The lookups fill their caches as
 * they go, so they change the face although they read like queries.
 */
#include "platform/text/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <hb.h>

#include <fstream>
#include <iterator>

namespace citadel::text {
namespace {

// Runs cached per face before the cache starts over; a label's words and
// characters fit many times over.
constexpr std::size_t kMaxCachedRuns = 16384;
// Longer runs (a word of hundreds of letters) are shaped each time.
constexpr std::size_t kMaxCachedRunBytes = 64;

// One FreeType library for the process, made on first use and kept alive by
// every face made with it, so that faces held by other statics close before
// it at exit. Faces are used on the main thread only, so it needs no lock.
struct FreeTypeLibrary {
    // Stays null when FreeType fails to start; FromBytes tests for that before opening a face.
    FT_Library library = nullptr;
    FreeTypeLibrary() { FT_Init_FreeType(&library); }
    ~FreeTypeLibrary() { FT_Done_FreeType(library); }
};

const std::shared_ptr<FreeTypeLibrary>& SharedLibrary() {
    static const std::shared_ptr<FreeTypeLibrary> library = std::make_shared<FreeTypeLibrary>();
    return library;
}

std::nullptr_t Refuse(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return nullptr;
}

std::string FreeTypeError(FT_Error code) {
    const char* text = FT_Error_String(code);
    return text ? text : "error " + std::to_string(code);
}

constexpr FT_Int32 kUnscaledLoad = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

}  // namespace

std::shared_ptr<FontFace> FontFace::FromBytes(std::string name, std::vector<std::uint8_t> bytes, int faceIndex,
                                              std::string* error) {
    if (bytes.empty()) return Refuse(error, "font " + name + ": no bytes");
    if (bytes.size() > kMaxFontBytes) {
        return Refuse(error, "font " + name + ": " + std::to_string(bytes.size()) + " bytes, more than the limit of " +
                        std::to_string(kMaxFontBytes));
    }
    if (faceIndex < 0) return Refuse(error, "font " + name + ": negative face index");
    const std::shared_ptr<FreeTypeLibrary>& library = SharedLibrary();
    if (!library->library) return Refuse(error, "font " + name + ": FreeType did not start");

    std::shared_ptr<FontFace> face(new FontFace());
    face->_name = std::move(name);
    face->_faceIndex = faceIndex;
    // The bytes move to their final place before either library is given a pointer to them: both
    // read from this buffer for as long as the face is open, and neither copies it.
    face->_bytes = std::move(bytes);
    face->_library = library;
    FT_Face ft = nullptr;
    const FT_Error code = FT_New_Memory_Face(library->library, face->_bytes.data(),
                                             static_cast<FT_Long>(face->_bytes.size()), faceIndex, &ft);
    if (code != 0) {
        return Refuse(error, "font " + face->_name + ": not readable (" + FreeTypeError(code) + ")");
    }
    // Stored before the remaining checks, so that an early return below closes the FreeType face
    // through the destructor.
    face->_ftFace = ft;
    if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
        return Refuse(error, "font " + face->_name + ": the face has no outlines");
    }
    if (FT_Select_Charmap(ft, FT_ENCODING_UNICODE) != 0) {
        return Refuse(error, "font " + face->_name + ": the face has no Unicode character map");
    }
    face->_unitsPerEm = ft->units_per_EM;
    face->_ascender = ft->ascender;
    face->_descender = ft->descender;
    face->_family = ft->family_name ? ft->family_name : "";

    // HarfBuzz counts references: the font holds the face and the face holds the blob, so each
    // local reference is dropped as soon as the next object has taken its own.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(face->_bytes.data()),
                                     static_cast<unsigned>(face->_bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                     nullptr);
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(faceIndex));
    hb_blob_destroy(blob);
    face->_hbFont = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    // Font units in, font units out: no hinting, no rounding to pixels.
    hb_font_set_scale(face->_hbFont, face->_unitsPerEm, face->_unitsPerEm);
    return face;
}

std::shared_ptr<FontFace> FontFace::FromFile(const std::string& path, int faceIndex, std::string* error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return Refuse(error, "font file " + path + ": cannot be opened");
    const std::streamoff size = in.tellg();
    if (size < 0) return Refuse(error, "font file " + path + ": cannot be read");
    if (static_cast<std::uintmax_t>(size) > kMaxFontBytes) {
        return Refuse(error, "font file " + path + ": " + std::to_string(size) + " bytes, more than the limit of " +
                        std::to_string(kMaxFontBytes));
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return Refuse(error, "font file " + path + ": cannot be read");
    }
    auto face = FromBytes(path, std::move(bytes), faceIndex, error);
    if (face) face->_path = path;
    return face;
}

FontFace::~FontFace() {
    // Both handles are closed in the body, while _bytes and _library still exist, since members
    // are destroyed after it. Either may be null when FromBytes gave up halfway.
    if (_hbFont) hb_font_destroy(_hbFont);
    if (_ftFace) FT_Done_Face(_ftFace);
}

std::uint32_t FontFace::GlyphOf(char32_t codePoint) {
    auto it = _glyphOfCodePoint.find(codePoint);
    if (it != _glyphOfCodePoint.end()) return it->second;
    const auto glyph = static_cast<std::uint32_t>(FT_Get_Char_Index(_ftFace, codePoint));
    // A 0 is kept too, so a character the face lacks is looked up in the font just once.
    _glyphOfCodePoint.emplace(codePoint, glyph);
    return glyph;
}

const GlyphBox& FontFace::BoxOf(std::uint32_t glyph) {
    auto it = _boxes.find(glyph);
    if (it != _boxes.end()) return it->second;
    GlyphBox box;
    // A glyph that fails to load keeps the all-zero box, which is cached and which layout treats
    // as having no ink. yMin is the bearing less the height: 700 - 900 gives -200 for a glyph that
    // dips below the baseline.
    if (FT_Load_Glyph(_ftFace, glyph, kUnscaledLoad) == 0) {
        const FT_Glyph_Metrics& m = _ftFace->glyph->metrics;
        box.xMin = static_cast<std::int32_t>(m.horiBearingX);
        box.xMax = static_cast<std::int32_t>(m.horiBearingX + m.width);
        box.yMax = static_cast<std::int32_t>(m.horiBearingY);
        box.yMin = static_cast<std::int32_t>(m.horiBearingY - m.height);
    }
    return _boxes.emplace(glyph, box).first->second;
}

std::int32_t FontFace::AdvanceOf(std::uint32_t glyph) {
    auto it = _advances.find(glyph);
    if (it != _advances.end()) return it->second;
    FT_Fixed advance = 0;
    // With scaling off FreeType returns whole font units here, not 16.16 fixed point, so the value
    // needs no shift.
    if (FT_Get_Advance(_ftFace, glyph, kUnscaledLoad, &advance) != 0) advance = 0;
    return _advances.emplace(glyph, static_cast<std::int32_t>(advance)).first->second;
}

const std::vector<ShapedGlyph>& FontFace::Shape(std::string_view run) {
    auto it = _runs.find(run);
    if (it != _runs.end()) return it->second;
    std::vector<ShapedGlyph> glyphs = ShapeUncached(run);
    for (ShapedGlyph& g : glyphs) g.box = BoxOf(g.glyph);
    if (run.size() > kMaxCachedRunBytes) {
        _longRun = std::move(glyphs);
        return _longRun;
    }
    // The whole cache is dropped at the limit, which ends the life of the vectors that earlier
    // calls returned by reference; finish with one result before asking for the next.
    if (_runs.size() >= kMaxCachedRuns) _runs.clear();
    return _runs.emplace(std::string(run), std::move(glyphs)).first->second;
}

std::vector<ShapedGlyph> FontFace::ShapeUncached(std::string_view run) const {
    hb_buffer_t* buffer = hb_buffer_create();
    // Keeps a separate cluster value for a combining mark instead of merging it into its base, so
    // that layout can trace glyphs back to single characters. The values are byte offsets because
    // the text goes in as UTF-8.
    hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    hb_buffer_add_utf8(buffer, run.data(), static_cast<int>(run.size()), 0, static_cast<int>(run.size()));
    hb_buffer_guess_segment_properties(buffer);
    // Guessing fills in script and language but may also pick right to left; the direction is set
    // after it so that the guess cannot win and clusters come out ascending.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_shape(_hbFont, buffer, nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<ShapedGlyph> glyphs(count);
    for (unsigned i = 0; i < count; ++i) {
        glyphs[i] = {info[i].codepoint, info[i].cluster, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset, {}};
    }
    hb_buffer_destroy(buffer);
    return glyphs;
}

}  // namespace citadel::text

/*
 * Draws the UI into one ARGB32 cairo image of the screen's size and reads it back as PNG bytes or
 * as a texture. Render clears the image through Begin, then paints the panels' draw calls, the
 * line renderers, the recorded screen quads and last the outlines, so later layers cover earlier
 * ones. Panel and screen coordinates have y up while cairo's device space has y down; the toDevice
 * matrices carry points from a panel's space straight to device pixels. The image, the converted
 * textures and the font faces live in Impl between calls, so EncodePng and Picture return what the
 * last Render left.
 */
#include "platform/ui/snapshot/UISnapshot.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/Drawing.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LineRenderer.h"
#include "platform/engine/PixelTexture.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/text/FontLibrary.h"
#include "platform/ui/UIDrawCall.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UIWidget.h"

namespace citadel::uikit {
namespace {

using engine::Color;
using engine::Vector3;

// Destroying a cairo object drops one reference; a surface lives on while a pattern or context
// still refers to it. DrawQuad relies on this.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
struct FontFaceDeleter {
    void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDeleter>;
using FontFace = std::unique_ptr<cairo_font_face_t, FontFaceDeleter>;

// Clamps before scaling, so the result fits a byte: 0.5 gives 127.5, which lround takes to 128,
// and 1.7 gives 255. NaN becomes 0, because fmax returns its other argument.
std::uint8_t Byte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f));
}

// Cairo's ARGB32: premultiplied, native-endian 32-bit words, top row first.
std::uint32_t Premultiplied(engine::ColorBytes c, float tr, float tg, float tb) {
    // Tints first and premultiplies second, rounding once at the end: a value of 200 with tint 0.5
    // and alpha 128 gives 100 * 128 / 255, about 50.2, so 50.
    auto channel = [&](std::uint8_t v, float tint) {
        const float straight = static_cast<float>(v) * tint;
        return static_cast<std::uint32_t>(std::lround(straight * static_cast<float>(c.a) / 255.0f));
    };
    return (static_cast<std::uint32_t>(c.a) << 24) | (channel(c.r, tr) << 16) | (channel(c.g, tg) << 8) |
           channel(c.b, tb);
}

// Converts a texture to cairo's format with its colours multiplied by the tint. The tint's alpha
// is left out; DrawQuad applies it when painting.
Surface ToSurface(const engine::PixelTexture& t, Color tint) {
    const int w = t.width(), h = t.height();
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    // Cairo wants a flush before its pixels are touched directly and mark_dirty afterwards, or it
    // may work from stale contents.
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    // The stride is in bytes and can exceed four times the width, so rows are found through it,
    // not through w.
    const int stride = cairo_image_surface_get_stride(s.get());
    const auto& pixels = t.Pixels();
    for (int row = 0; row < h; ++row) {
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
        // The texture's first row is the bottom one and cairo's is the top one: with h = 4, output
        // row 0 reads source row 3.
        const engine::ColorBytes* in = pixels.data() + static_cast<std::size_t>(h - 1 - row) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x) out[x] = Premultiplied(in[x], tint.r, tint.g, tint.b);
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

// An affine map taking three points a0, a1, a2 to b0, b1, b2.
bool MapThree(const double a[3][2], const double b[3][2], cairo_matrix_t& out) {
    // u and v are the edges from a0 to a1 and from a0 to a2. Their cross product is near zero when
    // the three points lie on a line, and then no single map exists; the function returns false
    // and leaves out untouched.
    const double ux = a[1][0] - a[0][0], uy = a[1][1] - a[0][1];
    const double vx = a[2][0] - a[0][0], vy = a[2][1] - a[0][1];
    const double det = ux * vy - uy * vx;
    if (std::fabs(det) < 1e-12) return false;
    // A: the unit square's map onto a; B: onto b; out = B * inverse(A).
    cairo_matrix_t A, B;
    // Cairo takes the image of the x step, the image of the y step and then the origin, so A sends
    // (1, 0) to a1 and (0, 1) to a2.
    cairo_matrix_init(&A, ux, uy, vx, vy, a[0][0], a[0][1]);
    cairo_matrix_init(&B, b[1][0] - b[0][0], b[1][1] - b[0][1], b[2][0] - b[0][0], b[2][1] - b[0][1], b[0][0],
                      b[0][1]);
    if (cairo_matrix_invert(&A) != CAIRO_STATUS_SUCCESS) return false;
    cairo_matrix_multiply(&out, &A, &B);  // first A^-1, then B
    return true;
}

// Tolerance of a thousandth of a unit, to absorb float noise in positions and scales.
bool Near(double a, double b) { return std::fabs(a - b) < 1e-3; }

// Whether a texel-to-pixel map is a whole-pixel shift (a copy).
bool IsPixelCopy(cairo_matrix_t& m) {
    // Mirrored axes count as copies too, since the scales are compared by absolute value. On
    // success m is snapped to whole numbers, for example xx 0.9996 to 1 and x0 12.0004 to 12; on
    // failure it stays as it was.
    if (!Near(std::fabs(m.xx), 1) || !Near(std::fabs(m.yy), 1) || !Near(m.xy, 0) || !Near(m.yx, 0)) return false;
    if (!Near(m.x0, std::round(m.x0)) || !Near(m.y0, std::round(m.y0))) return false;
    m.xx = std::round(m.xx);
    m.yy = std::round(m.yy);
    m.xy = m.yx = 0;
    m.x0 = std::round(m.x0);
    m.y0 = std::round(m.y0);
    return true;
}

}  // namespace

struct UISnapshot::Impl {
    // The picture itself, reused from one Render to the next while the screen keeps its size.
    Surface surface;
    // The size of surface. The height also turns y-up pixels into y-down ones, so Begin has to set
    // it before anything is drawn.
    int width = 0, height = 0;
    // Converted textures by instance id, apply count and tint.
    std::map<std::tuple<engine::InstanceId, int, std::uint32_t>, Surface> textures;
    // Created by Font on first use; it has to outlive the faces opened from it.
    FT_Library ft = nullptr;
    // Keyed by file and face index. A file that fails to load is kept as null, so it is not tried
    // again.
    std::map<std::pair<std::string, int>, FontFace> fonts;
    // The file of the first glyph run met, kept across pictures; Render falls back on it for
    // outline names.
    std::string firstFont;

    ~Impl() {
        // The order matters. Cairo's reset is process-wide and expects no live cairo objects, so
        // what is held here goes first.
        fonts.clear();
        textures.clear();
        surface.reset();
        // Cairo's caches still hold scaled fonts (and through them the
        // FreeType faces) until its static data is reset.
        cairo_debug_reset_static_data();
        // Last, because finishing a face needs its library still alive.
        if (ft) FT_Done_FreeType(ft);
    }

    void Begin(const SnapshotOptions& o) {
        const int w = engine::Screen::width(), h = engine::Screen::height();
        if (!surface || w != width || h != height) {
            surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
            width = w;
            height = h;
        }
        Context cr(cairo_create(surface.get()));
        // SOURCE replaces pixels instead of blending, so a translucent background does not let the
        // previous picture show through. The context is local, which keeps this operator away from
        // the one Render draws with.
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr.get(), o.background.r, o.background.g, o.background.b, o.background.a);
        cairo_paint(cr.get());
    }

    // A clip region (centre x, centre y, width, height) in double precision,
    // as cairo computes.
    struct ClipRect {
        explicit ClipRect(engine::Vector4 v) : x(v.x), y(v.y), z(v.z), w(v.w) {}
        double x, y, z, w;
    };

    // A point of `panel`'s space in cairo's device space (y down).
    void ToDevice(const engine::Matrix4x4& toWorld, const UIRoot* root, Vector3 p, double out[2]) const {
        // Without a root, world units are taken as pixels. The flip below turns y 700 in a picture
        // 720 high into device y 20.
        const Vector3 world = toWorld.MultiplyPoint3x4(p);
        const Vector3 pixel = root ? root->WorldToScreen(world) : world;
        out[0] = pixel.x;
        out[1] = static_cast<double>(height) - static_cast<double>(pixel.y);
    }

    // Panel space to device space as one affine map (the UI camera is
    // orthographic).
    cairo_matrix_t PanelToDevice(const UIPanel& panel) const {
        const engine::Matrix4x4 toWorld = panel.transform()->localToWorldMatrix();
        const UIRoot* root = panel.root();
        // An affine map is fixed by where it sends the origin and the two unit points, so three
        // transformed points stand for the whole chain of panel transform, root camera and flip.
        const double a[3][2] = {{0, 0}, {1, 0}, {0, 1}};
        double b[3][2];
        ToDevice(toWorld, root, {0, 0, 0}, b[0]);
        ToDevice(toWorld, root, {1, 0, 0}, b[1]);
        ToDevice(toWorld, root, {0, 1, 0}, b[2]);
        cairo_matrix_t m;
        if (!MapThree(a, b, m)) cairo_matrix_init_scale(&m, 0, 0);
        return m;
    }

    // A world point in device space: through the UI root above `t` when
    // there is one, else through the main camera.
    bool WorldToDevice(const engine::Transform& t, Vector3 world, double out[2]) const {
        // Whether this succeeds depends on t and the main camera, not on the point, so the points
        // of one line succeed or fail together.
        Vector3 pixel;
        if (const UIRoot* root = UIRoot::FindAbove(&t)) pixel = root->WorldToScreen(world);
        else if (const engine::Camera* camera = engine::Camera::Main()) pixel = camera->WorldToPixel(world);
        else return false;
        out[0] = pixel.x;
        out[1] = static_cast<double>(height) - static_cast<double>(pixel.y);
        return true;
    }

    // Line renderers as polylines of their start width, coloured from
    // their start colour to their end colour.
    void DrawLines(cairo_t* cr) const {
        for (engine::Renderer* r : engine::Renderer::AllEnabled()) {
            const auto* line = dynamic_cast<const engine::LineRenderer*>(r);
            // A single position has no direction to stroke.
            if (!line || line->positionCount() < 2) continue;
            std::vector<std::array<double, 2>> points(static_cast<std::size_t>(line->positionCount()));
            bool placed = true;
            for (int i = 0; i < line->positionCount() && placed; ++i)
                placed = WorldToDevice(*line->transform(), line->WorldPosition(i), points[static_cast<std::size_t>(i)].data());
            // With neither a root nor a main camera the line has no place in the picture and is
            // skipped whole.
            if (!placed) continue;
            const engine::StripLook& look = line->look();
            // The width is measured by stepping it along world x from the first point and taking
            // the distance in pixels. At 100 pixels per unit, 0.05 gives 5 pixels; 0.001 gives
            // 0.1, which is raised to 1 so that thin lines stay visible.
            double edge[2];
            WorldToDevice(*line->transform(),
                          line->WorldPosition(0) + Vector3(look.startWidth * look.widthMultiplier, 0, 0), edge);
            const double strokeWidth = std::max(1.0, std::hypot(edge[0] - points[0][0], edge[1] - points[0][1]));
            // The gradient follows the straight line from the first point to the last, not the
            // path, so a bend takes the shade of its projection on that line.
            cairo_pattern_t* paint =
                cairo_pattern_create_linear(points.front()[0], points.front()[1], points.back()[0], points.back()[1]);
            cairo_pattern_add_color_stop_rgba(paint, 0, look.startColor.r, look.startColor.g, look.startColor.b,
                                              look.startColor.a);
            cairo_pattern_add_color_stop_rgba(paint, 1, look.endColor.r, look.endColor.g, look.endColor.b,
                                              look.endColor.a);
            cairo_move_to(cr, points[0][0], points[0][1]);
            for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i][0], points[i][1]);
            cairo_set_source(cr, paint);
            cairo_set_line_width(cr, strokeWidth);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
            // The context holds its own reference to the pattern, so this releases just the local
            // one.
            cairo_pattern_destroy(paint);
        }
    }

    // Quads drawn this frame in the unit-square projection (screen fades)
    // over everything, in their colour: the recorded immediate calls.
    void DrawScreenQuads(cairo_t* cr) const {
        // Replays the recorded commands as a small state machine: ortho follows LoadOrtho and
        // PopMatrix, and inQuads marks an open batch whose vertices count.
        bool ortho = false, inQuads = false;
        Color color;
        std::vector<Vector3> corners;
        for (const engine::DrawCommand& c : engine::DrawRecorder::commands()) {
            switch (c.op) {
            case engine::DrawOp::LoadOrtho: ortho = true; break;
            case engine::DrawOp::PopMatrix: ortho = false; break;
            case engine::DrawOp::Begin:
                // The projection is read when a batch begins; a change inside the batch has no
                // effect on it.
                inQuads = ortho && c.primitive == engine::Primitive::Quads;
                corners.clear();
                break;
            // The colour persists between batches, as in immediate mode, and the last one set
            // before End paints the quad.
            case engine::DrawOp::VertexColor: color = c.color; break;
            case engine::DrawOp::Vertex:
                if (inQuads) corners.push_back(c.vertex);
                break;
            case engine::DrawOp::End:
                // A batch with fewer than four corners draws nothing.
                if (inQuads && corners.size() >= 4) FillUnitQuad(cr, corners, color);
                inQuads = false;
                break;
            default: break;
            }
        }
    }

    void FillUnitQuad(cairo_t* cr, const std::vector<Vector3>& corners, Color color) const {
        // Unit coordinates scale to the picture with y flipped: in 1280 by 720, the point (0.5, 1)
        // lands on (640, 0).
        cairo_move_to(cr, corners[0].x * width, height - corners[0].y * height);
        for (std::size_t i = 1; i < 4; ++i) cairo_line_to(cr, corners[i].x * width, height - corners[i].y * height);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
        cairo_fill(cr);
    }

    // Returns a surface borrowed from the cache. A later call may clear the cache, so use it at
    // once or let a pattern take a reference, as DrawQuad does.
    cairo_surface_t* TextureSurface(const engine::PixelTexture& t, Color tint) {
        // Packs the tint at byte precision, so (1, 0.5, 0) becomes 0xFF8000 and tints closer than
        // a byte step share an entry. Alpha stays out of the key because the surface does not
        // depend on it.
        const std::uint32_t key = (std::uint32_t{Byte(tint.r)} << 16) | (std::uint32_t{Byte(tint.g)} << 8) | Byte(tint.b);
        // The apply count is part of the key, so a texture applied again is converted anew and its
        // older entry is left unused.
        auto id = std::make_tuple(t.instanceId(), t.applyCount(), key);
        auto it = textures.find(id);
        if (it == textures.end()) {
            // A full clear bounds the cache, including entries left behind by old apply counts. It
            // happens before the insert, so the new surface survives.
            if (textures.size() > 256) textures.clear();
            it = textures.emplace(id, ToSurface(t, tint)).first;
        }
        return it->second.get();
    }

    // Returns a borrowed face owned by the fonts map, or null when FreeType or the file cannot be
    // loaded.
    cairo_font_face_t* Font(const std::string& file, int index) {
        const auto key = std::make_pair(file, index);
        if (auto it = fonts.find(key); it != fonts.end()) return it->second.get();
        if (!ft && FT_Init_FreeType(&ft) != 0) return nullptr;
        FT_Face face = nullptr;
        cairo_font_face_t* cf = nullptr;
        if (FT_New_Face(ft, file.c_str(), index, &face) == 0) {
            cf = cairo_ft_font_face_create_for_ft_face(face, 0);
            // The face lives as long as cairo's font face.
            static const cairo_user_data_key_t kFaceKey{};
            // Cairo identifies the data by the key's address, which is why the key is static. The
            // callback runs when cairo drops its last reference, which can be later than the map's
            // own release.
            cairo_font_face_set_user_data(cf, &kFaceKey, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
        }
        fonts.emplace(key, FontFace(cf));
        return cf;
    }

    // Draws four vertices as one parallelogram. Position z is ignored, and the first vertex's
    // colour stands for the whole quad.
    void DrawQuad(cairo_t* cr, const cairo_matrix_t& toDevice, const UIVertex* v, const engine::PixelTexture* tex) {
        double corner[4][2];
        for (int i = 0; i < 4; ++i) {
            corner[i][0] = v[i].position.x;
            corner[i][1] = v[i].position.y;
            cairo_matrix_transform_point(&toDevice, &corner[i][0], &corner[i][1]);
        }
        const Color c = v[0].color;
        cairo_save(cr);
        cairo_new_path(cr);
        if (tex) {
            // Texels, y down, of three corners; the map from texels to pixels.
            const double tw = tex->width(), th = tex->height();
            // Surfaces were flipped on conversion, so v runs down from the top here: v = 1 is
            // texel row 0 and v = 0 is row th.
            const auto u = [&](int i) { return static_cast<double>(v[i].uv.x) * tw; };
            const auto w = [&](int i) { return (1.0 - static_cast<double>(v[i].uv.y)) * th; };
            // Corner 0 is the origin, with corners 3 and 1 as its neighbours; the two arrays must
            // list them in the same order. Corner 2 follows from these three.
            const double texel[3][2] = {{u(0), w(0)}, {u(3), w(3)}, {u(1), w(1)}};
            const double device[3][2] = {{corner[0][0], corner[0][1]},
                                         {corner[3][0], corner[3][1]},
                                         {corner[1][0], corner[1][1]}};
            cairo_matrix_t m;
            if (!MapThree(texel, device, m)) {
                // Texture coordinates without area give no map, so nothing is drawn; the restore
                // balances the save above.
                cairo_restore(cr);
                return;
            }
            const bool copy = IsPixelCopy(m);
            // IsPixelCopy has snapped m, so the outline is snapped along with it; otherwise the
            // clip edge would fall between pixels and blend the border of an exact copy.
            if (copy)
                for (auto& p : corner) {
                    p[0] = std::round(p[0]);
                    p[1] = std::round(p[1]);
                }
            cairo_surface_t* whole = TextureSurface(*tex, c);
            // A cairo pattern matrix runs from device to texture, the opposite of what MapThree
            // built.
            cairo_matrix_invert(&m);
            // A scaled quad samples only its own texels (a slice of a sprite
            // never bleeds its neighbours in).
            Surface part;
            if (!copy) {
                // min and max cope with mirrored texture coordinates. The ranges assume u varies
                // towards corner 3 and v towards corner 1.
                const double us[2] = {std::min(texel[0][0], texel[1][0]), std::max(texel[0][0], texel[1][0])};
                const double vs[2] = {std::min(texel[0][1], texel[2][1]), std::max(texel[0][1], texel[2][1])};
                // The range widens to whole texels, with a small slack so noise does not pull in a
                // neighbour: 15.9996 starts at 16, not 15, and 32.0004 ends at 32, not 33.
                const double x0 = std::floor(us[0] + 1e-3), y0 = std::floor(vs[0] + 1e-3);
                const double x1 = std::ceil(us[1] - 1e-3), y1 = std::ceil(vs[1] - 1e-3);
                if (x1 > x0 && y1 > y0) {
                    part.reset(cairo_surface_create_for_rectangle(whole, x0, y0, x1 - x0, y1 - y0));
                    cairo_matrix_t shift;
                    // The part has its own origin at (x0, y0), so texel coordinates move back by
                    // that much once m has produced them.
                    cairo_matrix_init_translate(&shift, -x0, -y0);
                    cairo_matrix_t shifted;
                    cairo_matrix_multiply(&shifted, &m, &shift);
                    m = shifted;
                }
            }
            Pattern pattern(cairo_pattern_create_for_surface(part ? part.get() : whole));
            cairo_pattern_set_matrix(pattern.get(), &m);
            cairo_pattern_set_filter(pattern.get(), copy ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
            // Samples past the edge repeat the border texel instead of fading to transparent,
            // which would leave soft seams between neighbouring quads.
            cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
            // The context's reference keeps the pattern alive, and through it the part, after both
            // locals go out of scope before the paint below.
            cairo_set_source(cr, pattern.get());
        } else {
            // Set without alpha, because both branches get it from the paint call below.
            cairo_set_source_rgb(cr, c.r, c.g, c.b);
        }
        cairo_move_to(cr, corner[0][0], corner[0][1]);
        for (int i = 1; i < 4; ++i) cairo_line_to(cr, corner[i][0], corner[i][1]);
        cairo_close_path(cr);
        // The quad's shape is a clip, which narrows the panel clips already in force; the restore
        // lifts it again.
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, c.a);
        cairo_restore(cr);
    }

    void DrawGlyphs(cairo_t* cr, const cairo_matrix_t& toDevice, const UIGlyphRun& run) {
        // Noted before the early return, so an empty run or one whose font fails to load still
        // sets it.
        if (firstFont.empty()) firstFont = run.fontFile;
        cairo_font_face_t* face = Font(run.fontFile, run.faceIndex);
        if (!face || run.glyphs.empty()) return;
        const engine::Matrix4x4& m = run.toPanel;
        cairo_matrix_t local;  // run units to panel space (2D part)
        // Takes the x axis, the y axis and the translation from the 4x4 matrix, and drops what
        // concerns z.
        cairo_matrix_init(&local, m.m00, m.m10, m.m01, m.m11, m.m03, m.m13);
        cairo_matrix_t ctm;
        cairo_matrix_multiply(&ctm, &local, &toDevice);
        cairo_save(cr);
        // Replaces the current matrix, so toDevice has to be part of ctm already. Clips set
        // earlier keep their place, as cairo holds them in device space.
        cairo_set_matrix(cr, &ctm);
        cairo_set_font_face(cr, face);
        // The run's y axis points up; glyph outlines are drawn y down.
        cairo_matrix_t font;
        cairo_matrix_init_scale(&font, run.size, -run.size);
        cairo_set_font_matrix(cr, &font);
        cairo_set_source_rgba(cr, run.color.r, run.color.g, run.color.b, run.color.a);
        std::vector<cairo_glyph_t> glyphs;
        glyphs.reserve(run.glyphs.size());
        for (const UIGlyph& g : run.glyphs) glyphs.push_back({g.index, g.position.x, g.position.y});
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        cairo_restore(cr);
    }

    // Narrows the current clip to a region given as centre and size: centre (0, 0) with size 200
    // by 100 starts at (-100, -50).
    static void ClipTo(cairo_t* cr, const cairo_matrix_t& toDevice, engine::Vector4 region) {
        const ClipRect r(region);
        cairo_set_matrix(cr, &toDevice);
        cairo_rectangle(cr, r.x - r.z * 0.5, r.y - r.w * 0.5, r.z, r.w);
        // Path points are fixed in device space as they are added, so resetting the matrix does
        // not move the rectangle, and later drawing again works in device pixels.
        cairo_identity_matrix(cr);
        cairo_clip(cr);
    }

    // A panel inside clipping panels shows only what all of them show.
    void ClipToPanelsAbove(cairo_t* cr, const UIPanel& panel) const {
        // Starts at the parent, since DrawCall handles the panel's own clip. Clips intersect, so
        // the order of the walk does not matter.
        for (const engine::Transform* t = panel.transform()->parent(); t; t = t->parent()) {
            const auto* above = t->gameObject()->GetComponent<UIPanel>();
            if (above && above->activeAndEnabled() && above->clipping() != UIPanel::Clipping::None)
                ClipTo(cr, PanelToDevice(*above), above->finalClipRegion());
        }
    }

    // The fade of a soft clip: at a point (dx, dy) from the clip's centre,
    // alpha = min((half width - |dx|) / softness x, (half height - |dy|) /
    // softness y), clamped to [0, 1]; an axis without softness does not fade.
    // One A8 mask over the clip's pixels, sampled at pixel centres.
    Surface SoftClipMask(const cairo_matrix_t& toDevice, engine::Vector4 region, engine::Vector2 softness,
                         int& x0, int& y0) const {
        const ClipRect r(region);
        const struct {
            double x, y;
        } soft{softness.x, softness.y};
        // The four corners are mapped and boxed, which also covers a rotated panel; the box is
        // then cut to the picture so the mask holds no pixels outside it.
        double xs[4] = {r.x - r.z * 0.5, r.x + r.z * 0.5, r.x + r.z * 0.5, r.x - r.z * 0.5};
        double ys[4] = {r.y - r.w * 0.5, r.y - r.w * 0.5, r.y + r.w * 0.5, r.y + r.w * 0.5};
        double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
        for (int i = 0; i < 4; ++i) {
            cairo_matrix_transform_point(&toDevice, &xs[i], &ys[i]);
            minX = std::min(minX, xs[i]);
            maxX = std::max(maxX, xs[i]);
            minY = std::min(minY, ys[i]);
            maxY = std::max(maxY, ys[i]);
        }
        // The caller needs x0 and y0 to place the mask, as its own pixels start at zero.
        x0 = std::max(0, static_cast<int>(std::floor(minX)));
        y0 = std::max(0, static_cast<int>(std::floor(minY)));
        const int x1 = std::min(width, static_cast<int>(std::ceil(maxX)));
        const int y1 = std::min(height, static_cast<int>(std::ceil(maxY)));
        // A region outside the picture has no mask, and the caller then draws nothing.
        if (x1 <= x0 || y1 <= y0) return nullptr;
        Surface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, x1 - x0, y1 - y0));
        cairo_surface_flush(mask.get());
        unsigned char* data = cairo_image_surface_get_data(mask.get());
        const int stride = cairo_image_surface_get_stride(mask.get());
        // Each mask pixel is taken back to panel space, because the softness is measured there and
        // not in pixels.
        cairo_matrix_t toPanel = toDevice;
        if (cairo_matrix_invert(&toPanel) != CAIRO_STATUS_SUCCESS) return nullptr;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                double px = x + 0.5, py = y + 0.5;
                cairo_matrix_transform_point(&toPanel, &px, &py);
                // With half width 100 and softness 20, a point 90 from the centre gives 0.5 and
                // one at 70 gives 1.5, clamped to 1. Beyond the edge the value is negative and
                // becomes 0.
                const double fx = soft.x > 0 ? (r.z * 0.5 - std::fabs(px - r.x)) / soft.x : 1.0;
                const double fy = soft.y > 0 ? (r.w * 0.5 - std::fabs(py - r.y)) / soft.y : 1.0;
                const double a = std::clamp(std::min(fx, fy), 0.0, 1.0);
                data[static_cast<std::ptrdiff_t>(y - y0) * stride + (x - x0)] =
                    static_cast<unsigned char>(std::lround(a * 255.0));
            }
        cairo_surface_mark_dirty(mask.get());
        return mask;
    }

    // Draws one call: its clips, its quads, then its glyph runs over them. The save and restore
    // keep its clips from reaching the next call.
    void DrawCall(cairo_t* cr, UIDrawCall& dc, const cairo_matrix_t& toDevice) {
        // Comes before any vertices or texture are read, so changes made by a hook are seen in
        // this picture.
        dc.Render();
        cairo_save(cr);
        if (const UIPanel* p = dc.panel()) ClipToPanelsAbove(cr, *p);
        if (dc.clips()) ClipTo(cr, toDevice, dc.clipRegion());
        const engine::Vector2 soft = dc.clipSoftness();
        const bool fades = dc.clips() && (soft.x > 0 || soft.y > 0);
        // The content is gathered in a group and faded as one image. Fading quads one by one would
        // let lower ones shine through where they overlap.
        if (fades) cairo_push_group(cr);
        // Null for a missing texture as well as for one without readable pixels; DrawQuad then
        // fills with the colour.
        const auto* tex = dynamic_cast<const engine::PixelTexture*>(dc.texture().get());
        const auto& v = dc.vertices();
        // Steps through whole quads: ten vertices give quads at 0 and 4, and the last two are
        // skipped.
        for (std::size_t i = 0; i + 3 < v.size(); i += 4) DrawQuad(cr, toDevice, &v[i], tex);
        for (const UIGlyphRun& run : dc.glyphRuns()) DrawGlyphs(cr, toDevice, run);
        if (fades) {
            // Popped even when no mask comes back, so the push stays balanced.
            Pattern content(cairo_pop_group(cr));
            int x0 = 0, y0 = 0;
            Surface mask = SoftClipMask(toDevice, dc.clipRegion(), soft, x0, y0);
            if (mask) {
                cairo_set_source(cr, content.get());
                cairo_mask_surface(cr, mask.get(), x0, y0);
            }
        }
        cairo_restore(cr);
    }

    void DrawOutlines(cairo_t* cr, const UIPanel& panel, cairo_font_face_t* font) {
        const UIRoot* root = panel.root();
        if (font) {
            cairo_set_font_face(cr, font);
            cairo_set_font_size(cr, 10);
        }
        for (const UIWidget* w : panel.widgets()) {
            double c[4][2];
            const auto corners = w->worldCorners();
            // The corners are in world space already, so the identity stands in for the panel's
            // transform.
            for (int i = 0; i < 4; ++i)
                ToDevice(engine::Matrix4x4::identity(), root, corners[static_cast<std::size_t>(i)], c[i]);
            // Clears the current point that the previous widget's name left behind.
            cairo_new_path(cr);
            cairo_move_to(cr, c[0][0], c[0][1]);
            for (int i = 1; i < 4; ++i) cairo_line_to(cr, c[i][0], c[i][1]);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, 0.1, 1.0, 0.3, 0.9);
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
            if (!font) continue;
            // Cairo places text by its baseline, so 11 pixels down puts the size 10 name just
            // under the corner.
            cairo_move_to(cr, c[1][0] + 2, c[1][1] + 11);
            cairo_set_source_rgba(cr, 1.0, 0.9, 0.2, 1.0);
            cairo_show_text(cr, w->name().c_str());
        }
    }
};

UISnapshot::UISnapshot() : _impl(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the full Impl to delete it.
UISnapshot::~UISnapshot() = default;

void UISnapshot::Render(const SnapshotOptions& options) {
    Impl& s = *_impl;
    s.Begin(options);
    Context cr(cairo_create(s.surface.get()));
    const auto panels = UIPanel::list();
    for (UIPanel* p : panels) {
        const cairo_matrix_t toDevice = s.PanelToDevice(*p);
        // Copies: a hook may rebuild the panel.
        const auto calls = p->drawCalls();
        for (const auto& dc : calls) s.DrawCall(cr.get(), *dc, toDevice);
    }
    // Outside the per-panel loop, so lines and screen quads cover the panels whatever their order.
    s.DrawLines(cr.get());
    s.DrawScreenQuads(cr.get());
    if (options.outline) {
        // Read after the panels are drawn, since drawing them is what fills firstFont.
        std::string fontFile = options.outlineFont.empty() ? s.firstFont : options.outlineFont;
        int faceIndex = 0;
        if (fontFile.empty())
            if (const auto face = text::FontLibrary::Instance().Find(text::FontLibrary::kDefaultFont)) {
                fontFile = face->path();
                faceIndex = face->faceIndex();
            }
        cairo_font_face_t* font = fontFile.empty() ? nullptr : s.Font(fontFile, faceIndex);
        // A second pass over the same list, so no panel drawn later hides an outline.
        for (UIPanel* p : panels) s.DrawOutlines(cr.get(), *p, font);
    }
    // Completes pending drawing, so that Picture can read the pixels directly.
    cairo_surface_flush(s.surface.get());
}

namespace {

// Cairo hands over the PNG in pieces and passes the closure through unchanged; here it is the
// string being built.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string UISnapshot::EncodePng() const {
    std::string out;
    if (!_impl->surface) return out;
    // A failed encode yields an empty string, not the part already written.
    if (cairo_surface_write_to_png_stream(_impl->surface.get(), &AppendBytes, &out) != CAIRO_STATUS_SUCCESS) return {};
    return out;
}

// Undoes what ToSurface does: rows go back to bottom first and colours back to straight alpha.
// Null before the first Render.
std::shared_ptr<engine::PixelTexture> UISnapshot::Picture() const {
    const Impl& s = *_impl;
    if (!s.surface) return nullptr;
    auto picture = std::make_shared<engine::PixelTexture>(s.width, s.height);
    std::vector<engine::ColorBytes> pixels(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
    const unsigned char* data = cairo_image_surface_get_data(s.surface.get());
    const int stride = cairo_image_surface_get_stride(s.surface.get());
    for (int row = 0; row < s.height; ++row) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
        engine::ColorBytes* out = pixels.data() + static_cast<std::size_t>(s.height - 1 - row) * static_cast<std::size_t>(s.width);
        for (int x = 0; x < s.width; ++x) {
            const std::uint32_t p = in[x];
            const std::uint32_t a = p >> 24;
            // Divides by alpha with rounding: 50 at alpha 128 gives (12750 + 64) / 128, so 100.
            // Alpha 0 holds no colour to recover and gives 0, which also avoids dividing by zero.
            auto straight = [a](std::uint32_t v) {
                return static_cast<std::uint8_t>(a ? (v * 255 + a / 2) / a : 0);
            };
            out[x] = {straight((p >> 16) & 0xFF), straight((p >> 8) & 0xFF), straight(p & 0xFF),
                      static_cast<std::uint8_t>(a)};
        }
    }
    picture->SetPixels(std::move(pixels));
    picture->Apply(false);
    return picture;
}

bool UISnapshot::WritePng(const std::string& path, const SnapshotOptions& options, std::string* error) {
    Render(options);
    const std::string png = EncodePng();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A failed open, an empty PNG and a short write count alike as failure and share one message.
    bool ok = f && !png.empty() && std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Closed even after a failed write. The result matters because buffered bytes may reach the
    // disk just now, so a full disk can show up here first.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok && error) *error = "cannot write " + path;
    return ok;
}

}  // namespace citadel::uikit

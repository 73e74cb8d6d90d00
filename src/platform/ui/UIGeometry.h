// What a widget draws, as the panel collects it: quads of vertices with
// texture coordinates and colours, and runs of glyphs of a font. A widget
// fills its geometry in its own local units (UIWidget::OnFill); the panel
// moves it into panel space and batches it into draw calls.
//
// Quads are four vertices each, in the order bottom-left, top-left,
// top-right, bottom-right. Texture coordinates run from (0, 0) at the
// bottom-left of the texture to (1, 1) at its top-right.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector.h"

namespace citadel::uikit {

struct UIVertex {
    engine::Vector3 position;
    engine::Vector2 uv;
    engine::Color color;
};

// One glyph of a run: its index in the font face and its pen position
// (the glyph's origin on the baseline) in the run's units.
struct UIGlyph {
    std::uint32_t index = 0;
    engine::Vector2 position;
};

// Shaped glyphs of one font face at one size and colour. Glyph positions
// are in the filling widget's local units, y up; `toPanel` (set by the
// panel) maps them into panel space. Whoever draws the run loads the face
// from `fontFile` (face `faceIndex`) at `size` units per em.
struct UIGlyphRun {
    std::string fontFile;
    int faceIndex = 0;
    float size = 16.0f;
    engine::Color color = engine::Color::white();
    std::vector<UIGlyph> glyphs;
    engine::Matrix4x4 toPanel = engine::Matrix4x4::identity();
};

class UIGeometry {
public:
    std::vector<UIVertex> vertices;
    std::vector<UIGlyphRun> glyphRuns;

    // One quad covering `area` (local units) showing `uv` of the texture.
    void AddQuad(const engine::Rect& area, const engine::Rect& uv, engine::Color color);
    void Clear();
    bool empty() const { return vertices.empty() && glyphRuns.empty(); }
    std::size_t quadCount() const { return vertices.size() / 4; }

    // Moves everything through `m` (vertices now; glyph runs by composing
    // their toPanel).
    void Transform(const engine::Matrix4x4& m);
};

}  // namespace citadel::uikit

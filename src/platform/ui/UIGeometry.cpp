/*
 * Builds quads and moves collected geometry into another space, rewriting vertex positions
 * directly but leaving glyph positions as they are.
 */
#include "platform/ui/UIGeometry.h"

namespace citadel::uikit {

void UIGeometry::AddQuad(const engine::Rect& area, const engine::Rect& uv, engine::Color color) {
    const float x0 = area.xMin(), x1 = area.xMax(), y0 = area.yMin(), y1 = area.yMax();
    const float u0 = uv.x, u1 = uv.x + uv.width, v0 = uv.y, v1 = uv.y + uv.height;
    vertices.push_back({{x0, y0, 0}, {u0, v0}, color});
    vertices.push_back({{x0, y1, 0}, {u0, v1}, color});
    vertices.push_back({{x1, y1, 0}, {u1, v1}, color});
    vertices.push_back({{x1, y0, 0}, {u1, v0}, color});
}

void UIGeometry::Clear() {
    vertices.clear();
    glyphRuns.clear();
}

void UIGeometry::Transform(const engine::Matrix4x4& m) {
    for (auto& v : vertices) v.position = m.MultiplyPoint3x4(v.position);
    // `m` goes on the left so that the run's earlier mapping applies first and repeated calls add
    // up in order.
    for (auto& r : glyphRuns) r.toPanel = m * r.toPanel;
}

}  // namespace citadel::uikit

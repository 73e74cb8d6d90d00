/*
 * Arranges children in a table whose columns and rows take the size of their largest child.
 * Reposition measures each child with ChildBounds, derives column widths and row heights, then
 * walks the cells with a running x and y to set positions. Measuring comes before any move because
 * a cell's place depends on the sizes of other children. Start runs it once, and Update runs it
 * again when layoutPending is set.
 */
#include "platform/ui/TableLayout.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/engine/GameObject.h"
#include "platform/ui/UIWidget.h"

namespace citadel::uikit {

namespace {

struct Cell {
    engine::Vector4 bounds;  // left, bottom, right, top
    float width() const { return bounds.z - bounds.x; }
    float height() const { return bounds.w - bounds.y; }
};

}  // namespace

engine::Vector4 TableLayout::ChildBounds(const engine::Transform& child) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // An inverted box: the first corner replaces both extremes, and box.x stays infinite when
    // there is no widget.
    engine::Vector4 box{kInf, kInf, -kInf, -kInf};
    const engine::Matrix4x4 toChild = child.worldToLocalMatrix();
    for (const UIWidget* widget : child.gameObject()->GetComponentsInChildren<UIWidget>(false)) {
        const engine::Vector4 r = widget->localRect();
        const engine::Matrix4x4 toWorld = widget->transform()->localToWorldMatrix();
        const std::array<engine::Vector3, 4> corners{
            engine::Vector3{r.x, r.y, 0}, {r.x, r.w, 0}, {r.z, r.w, 0}, {r.z, r.y, 0}};
        for (const auto& corner : corners) {
            // Going through world space into the child's units accounts for the transforms between
            // widget and child; a rotated rectangle needs all four corners for its extremes.
            const engine::Vector3 p = toChild.MultiplyPoint3x4(toWorld.MultiplyPoint3x4(corner));
            box = {std::min(box.x, p.x), std::min(box.y, p.y), std::max(box.z, p.x), std::max(box.w, p.y)};
        }
    }
    return box.x == kInf ? engine::Vector4{} : box;
}

void TableLayout::Reposition() {
    layoutPending = false;
    const auto children = LayoutChildren(*transform(), sorting, skipInactive);
    if (children.empty()) return;
    const std::size_t count = children.size();
    const std::size_t perRow = columns > 0 ? static_cast<std::size_t>(columns) : count;
    const std::size_t rows = (count + perRow - 1) / perRow;
    std::vector<Cell> cells;
    for (const engine::Transform* child : children) cells.push_back({ChildBounds(*child)});
    // With fewer children than perRow, the unused columns get no entry and so add no padding to
    // totalWidth.
    std::vector<float> columnWidth(std::min(perRow, count), 0.0f), rowHeight(rows, 0.0f);
    for (std::size_t i = 0; i < count; ++i) {
        columnWidth[i % perRow] = std::max(columnWidth[i % perRow], cells[i].width());
        rowHeight[i / perRow] = std::max(rowHeight[i / perRow], cells[i].height());
    }
    float totalWidth = 0.0f, totalHeight = 0.0f;
    for (const float w : columnWidth) totalWidth += w + 2.0f * padding.x;
    for (const float h : rowHeight) totalHeight += h + 2.0f * padding.y;
    // Cells are laid out from the table's top-left (Down) or bottom-left
    // (Up) corner at the origin, then the whole moves for the pivot.
    const bool down = direction == Direction::Down;
    // Columns 40 and 60 wide with padding.x 5 total 50 + 70 = 120, so a pivot x of 0.5 shifts by
    // -60.
    const float shiftX = -pivot.x * totalWidth;
    // Down fills [-totalHeight, 0] and Up [0, totalHeight]; at height 100 and pivot y 0.5 the
    // shifts are +50 and -50, and both end at [-50, 50].
    const float shiftY = down ? (1.0f - pivot.y) * totalHeight : -pivot.y * totalHeight;
    float y = 0.0f;
    for (std::size_t row = 0; row < rows; ++row) {
        float x = 0.0f;
        for (std::size_t column = 0; column < perRow; ++column) {
            const std::size_t i = row * perRow + column;
            // The last row may be short; leaving here also keeps column within columnWidth.
            if (i >= count) break;
            engine::Transform* child = children[i];
            const engine::Vector4 b = cells[i].bounds;
            // Subtracting b.x puts the measured left edge, not the child's origin, at the padding:
            // x 50, padding 5 and b.x -30 give 85, and 85 - 30 = 55.
            const float left = x + padding.x - b.x;
            const float vertical = down ? -(y + padding.y) - b.w : y + padding.y - b.y;
            child->SetLocalPosition({left + shiftX, vertical + shiftY, child->localPosition().z});
            x += columnWidth[column] + 2.0f * padding.x;
        }
        y += rowHeight[row] + 2.0f * padding.y;
    }
}

std::shared_ptr<engine::Component> TableLayout::CopyForClone() const {
    return CopyAs<TableLayout>([this](TableLayout& copy) {
        copy.columns = columns;
        copy.direction = direction;
        copy.padding = padding;
        copy.pivot = pivot;
        copy.skipInactive = skipInactive;
        copy.sorting = sorting;
        copy.layoutPending = layoutPending;
    });
}

void TableLayout::Start() { Reposition(); }

void TableLayout::Update() {
    if (layoutPending) Reposition();
}

}  // namespace citadel::uikit

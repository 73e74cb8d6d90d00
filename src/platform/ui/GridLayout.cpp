/*
 * Collects a parent's children and moves them onto an even grid of cell centres, whatever their
 * own sizes. Start places them once; later a set layoutPending makes the next Update call
 * Reposition, so several requests between two frames cost one pass. LayoutChildren picks and
 * orders the children, and the table layout uses it too.
 */
#include "platform/ui/GridLayout.h"

#include <algorithm>

#include "platform/engine/GameObject.h"

namespace citadel::uikit {

std::vector<engine::Transform*> LayoutChildren(const engine::Transform& parent, LayoutSorting sorting,
                                               bool skipInactive) {
    std::vector<engine::Transform*> children;
    for (engine::Transform* child : parent.children())
        if (!skipInactive || child->gameObject()->activeSelf()) children.push_back(child);
    if (sorting == LayoutSorting::Alphabetic)
        std::stable_sort(children.begin(), children.end(),
                         [](const engine::Transform* a, const engine::Transform* b) { return a->name() < b->name(); });
    return children;
}

void GridLayout::Reposition() {
    layoutPending = false;
    const auto children = LayoutChildren(*transform(), sorting, skipInactive);
    // With no children, lineLength would be 0 and the next lines would divide by it.
    if (children.empty()) return;
    const int count = static_cast<int>(children.size());
    // Capped at count, so that the pivot works on the cells in use: 2 children with perLine 5 form
    // a block of two.
    const int lineLength = perLine > 0 ? std::min(perLine, count) : count;
    // Rounds up: 7 children at 3 per line need (7 + 2) / 3 = 3 lines.
    const int lines = (count + lineLength - 1) / lineLength;
    const bool horizontal = arrangement == Arrangement::Horizontal;
    const int columns = horizontal ? lineLength : lines;
    const int rows = horizontal ? lines : lineLength;
    // The block of cell centres spans [0, spanX] x [-spanY, 0].
    const float spanX = static_cast<float>(columns - 1) * cellWidth;
    const float spanY = static_cast<float>(rows - 1) * cellHeight;
    // Three columns of 200 span 400; a pivot x of 0.5 shifts them by -200, to -200, 0 and 200.
    const float shiftX = -pivot.x * spanX;
    const float shiftY = (1.0f - pivot.y) * spanY;
    for (int i = 0; i < count; ++i) {
        // With lineLength 3, child 5 has along 2 and across 1: column 2, row 1 when Horizontal,
        // column 1, row 2 when Vertical.
        const int along = i % lineLength, across = i / lineLength;
        const int column = horizontal ? along : across;
        const int row = horizontal ? across : along;
        engine::Transform* child = children[static_cast<std::size_t>(i)];
        const float z = child->localPosition().z;
        child->SetLocalPosition({static_cast<float>(column) * cellWidth + shiftX,
                                 -static_cast<float>(row) * cellHeight + shiftY, z});
    }
}

std::shared_ptr<engine::Component> GridLayout::CopyForClone() const {
    return CopyAs<GridLayout>([this](GridLayout& copy) {
        copy.cellWidth = cellWidth;
        copy.cellHeight = cellHeight;
        copy.arrangement = arrangement;
        copy.perLine = perLine;
        copy.pivot = pivot;
        copy.skipInactive = skipInactive;
        copy.sorting = sorting;
        copy.layoutPending = layoutPending;
    });
}

void GridLayout::Start() { Reposition(); }

void GridLayout::Update() {
    if (layoutPending) Reposition();
}

}  // namespace citadel::uikit

#include "platform/ui/GridLayout.h"

#include <algorithm>

#include "platform/engine/GameObject.h"

namespace citadel::uikit {

std::vector<engine::Transform*> LayoutChildren(const engine::Transform& parent, LayoutSorting sorting,
                                               bool hideInactive) {
    std::vector<engine::Transform*> children;
    for (engine::Transform* child : parent.children())
        if (!hideInactive || child->gameObject()->activeSelf()) children.push_back(child);
    if (sorting == LayoutSorting::Alphabetic)
        std::stable_sort(children.begin(), children.end(),
                         [](const engine::Transform* a, const engine::Transform* b) { return a->name() < b->name(); });
    return children;
}

void GridLayout::Reposition() {
    repositionNow = false;
    const auto children = LayoutChildren(*transform(), sorting, hideInactive);
    if (children.empty()) return;
    const int count = static_cast<int>(children.size());
    const int perLine = maxPerLine > 0 ? std::min(maxPerLine, count) : count;
    const int lines = (count + perLine - 1) / perLine;
    const bool horizontal = arrangement == Arrangement::Horizontal;
    const int columns = horizontal ? perLine : lines;
    const int rows = horizontal ? lines : perLine;
    // The block of cell centres spans [0, spanX] x [-spanY, 0].
    const float spanX = static_cast<float>(columns - 1) * cellWidth;
    const float spanY = static_cast<float>(rows - 1) * cellHeight;
    const float shiftX = -pivot.x * spanX;
    const float shiftY = (1.0f - pivot.y) * spanY;
    for (int i = 0; i < count; ++i) {
        const int along = i % perLine, across = i / perLine;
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
        copy.maxPerLine = maxPerLine;
        copy.pivot = pivot;
        copy.hideInactive = hideInactive;
        copy.sorting = sorting;
        copy.repositionNow = repositionNow;
    });
}

void GridLayout::Start() { Reposition(); }

void GridLayout::Update() {
    if (repositionNow) Reposition();
}

}  // namespace citadel::uikit

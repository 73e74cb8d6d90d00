// A table: places its children in columns (columns 0: all in one row),
// each cell as wide as the widest child of its column and as high as the
// highest of its row, every child padded by `padding` on each side. Rows
// run down from the origin (Direction::Down) or up (Direction::Up). A
// child's size is the rectangle of the widgets on it and under it, in its
// own units (ChildBounds); a child without widgets takes no room beyond its
// padding. The pivot says which point of the whole table sits on the
// table's origin: (0, 1), its top-left corner, until set.
//
// Reposition places the children now; layoutPending asks for it in the
// next frame (and the table repositions once when it starts).
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/ui/GridLayout.h"

namespace citadel::uikit {

class TableLayout final : public engine::Component {
public:
    enum class Direction { Down, Up };

    int columns = 0;
    Direction direction = Direction::Down;
    engine::Vector2 padding;
    engine::Vector2 pivot{0.0f, 1.0f};
    bool skipInactive = true;
    LayoutSorting sorting = LayoutSorting::None;
    bool layoutPending = false;

    void Reposition();

    // (left, bottom, right, top) of the widgets on `child` and its active
    // descendants, in `child`'s units; all 0 without widgets.
    static engine::Vector4 ChildBounds(const engine::Transform& child);

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Start() override;
    void Update() override;
};

}  // namespace citadel::uikit

// A grid: places its children in cells of a fixed size, row by row
// (Horizontal: up to perLine per row) or column by column (Vertical: up
// to perLine per column); perLine 0 puts everything on one line.
// Rows run down (-y), columns right (+x), in UI units of the grid's own
// object. The pivot says which point of the block of cell centres sits on
// the grid's origin: (0, 1), the top-left cell, until set; (0.5, 0.5) the
// middle. Children keep their z.
//
// Reposition places the children now; setting layoutPending asks for it in
// the next frame (and the grid repositions once when it starts). Main
// thread only.
#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {
class Transform;
}

namespace citadel::uikit {

// Which children a layout places, in which order.
enum class LayoutSorting { None, Alphabetic };

// The children of `parent` a layout places: in child order, or by name
// (stable), inactive ones left out when `skipInactive`.
std::vector<engine::Transform*> LayoutChildren(const engine::Transform& parent, LayoutSorting sorting,
                                               bool skipInactive);

class GridLayout final : public engine::Component {
public:
    enum class Arrangement { Horizontal, Vertical };

    float cellWidth = 200.0f;
    float cellHeight = 200.0f;
    Arrangement arrangement = Arrangement::Horizontal;
    int perLine = 0;
    engine::Vector2 pivot{0.0f, 1.0f};
    bool skipInactive = true;
    LayoutSorting sorting = LayoutSorting::None;
    bool layoutPending = false;

    // Places the children; clears layoutPending.
    void Reposition();

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Start() override;
    void Update() override;
};

}  // namespace citadel::uikit

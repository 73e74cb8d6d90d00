/*
 * Describes GridLayout to a script state in one chained declaration: its base class, two enums,
 * its settings and Reposition.
 */
#include "platform/engine/Transform.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_GridLayout(lua::LuaState& state) {
    using namespace citadel::lua;
    // Fields are bound as member pointers, so a script writes the member itself with no setter in
    // between. Enumerators are listed by hand: one added to the C++ enum has no script name until
    // it is added here.
    Namespace(state, "")
        .Class<GridLayout, engine::Component>("GridLayout")
        .Enum<GridLayout::Arrangement>("Arrangement", {{"Horizontal", GridLayout::Arrangement::Horizontal},
                                                       {"Vertical", GridLayout::Arrangement::Vertical}})
        .Enum<LayoutSorting>("Sorting", {{"None", LayoutSorting::None}, {"Alphabetic", LayoutSorting::Alphabetic}})
        .Field("cellWidth", &GridLayout::cellWidth)
        .Field("cellHeight", &GridLayout::cellHeight)
        .Field("arrangement", &GridLayout::arrangement)
        .Field("perLine", &GridLayout::perLine)
        .Field("pivot", &GridLayout::pivot)
        .Field("skipInactive", &GridLayout::skipInactive)
        .Field("sorting", &GridLayout::sorting)
        .Field("layoutPending", &GridLayout::layoutPending)
        .Method("Reposition", &GridLayout::Reposition);
}

}  // namespace citadel::uikit

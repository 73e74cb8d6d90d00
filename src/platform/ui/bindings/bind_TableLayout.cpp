/*
 * Registers TableLayout with Lua as a class derived from engine::Component, so scripts can set up
 * a table and call Reposition themselves. The settings are bound as plain fields, so a script
 * write lands in the member without passing through a setter.
 */
#include "platform/engine/Transform.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/TableLayout.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_TableLayout(lua::LuaState& state) {
    using namespace citadel::lua;
    // Sorting is bound from LayoutSorting, which is declared outside TableLayout, though scripts
    // find it beside Direction under the same class.
    Namespace(state, "")
        .Class<TableLayout, engine::Component>("TableLayout")
        .Enum<TableLayout::Direction>("Direction", {{"Down", TableLayout::Direction::Down},
                                                    {"Up", TableLayout::Direction::Up}})
        .Enum<LayoutSorting>("Sorting", {{"None", LayoutSorting::None}, {"Alphabetic", LayoutSorting::Alphabetic}})
        .Field("columns", &TableLayout::columns)
        .Field("direction", &TableLayout::direction)
        .Field("padding", &TableLayout::padding)
        .Field("pivot", &TableLayout::pivot)
        .Field("skipInactive", &TableLayout::skipInactive)
        .Field("sorting", &TableLayout::sorting)
        .Field("layoutPending", &TableLayout::layoutPending)
        .Method("Reposition", &TableLayout::Reposition);
}

}  // namespace citadel::uikit

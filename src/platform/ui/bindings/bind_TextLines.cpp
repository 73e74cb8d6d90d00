/*
 * Binds the TextLines component for Lua: scripts change its content through Add and Clear and read
 * the text and counts back.
 */
#include "platform/lua/LuaBind.h"
#include "platform/ui/TextLines.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_TextLines(lua::LuaState& state) {
    using namespace citadel::lua;
    // The two limits are written straight into their members, whereas scrollPosition has to pass
    // through SetScrollPosition.
    Namespace(state, "")
        .Class<TextLines, engine::Component>("TextLines")
        .Field("historyLimit", &TextLines::historyLimit)
        .Field("visibleLines", &TextLines::visibleLines)
        .Method("Add", &TextLines::Add)
        .Method("Clear", &TextLines::Clear)
        .Property("paragraphCount", &TextLines::paragraphCount)
        .Property("lineCount", &TextLines::lineCount)
        .Property("scrollPosition", &TextLines::scrollPosition, &TextLines::SetScrollPosition)
        .Property("text", [](const TextLines& self) { return self.text(); });
}

}  // namespace citadel::uikit

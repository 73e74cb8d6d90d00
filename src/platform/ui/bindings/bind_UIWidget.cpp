#include "platform/lua/LuaBind.h"
#include "platform/ui/UIWidget.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UIWidget(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<UIWidget, engine::Component>("UIWidget")
        .Property("width", &UIWidget::width, &UIWidget::SetWidth)
        .Property("height", &UIWidget::height, &UIWidget::SetHeight);
}

}  // namespace citadel::uikit

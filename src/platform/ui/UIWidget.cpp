#include "platform/ui/UIWidget.h"

#include <algorithm>

namespace citadel::uikit {

void UIWidget::SetWidth(int width) { _width = std::max(width, 0); }
void UIWidget::SetHeight(int height) { _height = std::max(height, 0); }

std::shared_ptr<engine::Component> UIWidget::CopyForClone() const {
    return CopyAs<UIWidget>([this](UIWidget& copy) {
        copy._width = _width;
        copy._height = _height;
        copy._depth = _depth;
    });
}

}  // namespace citadel::uikit

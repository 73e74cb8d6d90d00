// A widget: a rectangle of the UI with a size in UI units. Labels, sprites
// and textures are widgets.
#pragma once

#include <memory>

#include "platform/engine/Component.h"

namespace citadel::tween {
class Tween;
}

namespace citadel::uikit {

class UIWidget : public engine::Component {
public:
    // 100 x 100 until set; negative sizes are taken as 0.
    int width() const { return _width; }
    void SetWidth(int width);
    int height() const { return _height; }
    void SetHeight(int height);
    // Draw order within the widget's panel: higher draws later (on top).
    int depth() const { return _depth; }
    void SetDepth(int depth) { _depth = depth; }

    // Size tweens are not copied: they belong to the original.
    std::shared_ptr<engine::Component> CopyForClone() const override;

private:
    friend class WidgetSizeTween;

    int _width = 100;
    int _height = 100;
    int _depth = 0;
    // The running size tweens, so that a new one replaces the old.
    std::weak_ptr<tween::Tween> _widthTween;
    std::weak_ptr<tween::Tween> _heightTween;
};

}  // namespace citadel::uikit

// The toolkit's size tweens: a widget's width or height moved to a whole
// number of UI units, evenly over the time (linear), rounded at each step.
// A widget has at most one of each: starting a new one kills the running
// one without completing it (its completion callback is dropped). The
// tweens are the tween library's, with the widget as their target.
#pragma once

#include <memory>

namespace citadel::tween {
class Tween;
}

namespace citadel::uikit {

class UIWidget;

class WidgetSizeTween {
public:
    static std::shared_ptr<tween::Tween> Width(UIWidget& widget, float duration, int width);
    static std::shared_ptr<tween::Tween> Height(UIWidget& widget, float duration, int height);
};

}  // namespace citadel::uikit

/*
 * Builds the width and height tweens from one helper, SizeTween. Width and Height differ only in
 * the getter, the setter and the widget's weak slot for the running tween; the helper kills what
 * the slot holds, creates the new tween and stores it there.
 */
#include "platform/ui/WidgetSizeTween.h"

#include <cmath>

#include "platform/engine/Numbers.h"
#include "platform/tween/Shortcuts.h"
#include "platform/ui/UIWidget.h"

namespace citadel::uikit {
namespace {

using Getter = int (UIWidget::*)() const;
using Setter = void (UIWidget::*)(int);

std::shared_ptr<tween::Tween> SizeTween(UIWidget& widget, std::weak_ptr<tween::Tween>& running, Getter get,
                                        Setter set, float duration, int end) {
    if (auto old = running.lock()) old->Kill();
    // The tween may outlive the widget, so both lambdas go through a handle: once the widget is
    // gone, reads give 0 and writes do nothing.
    const engine::Handle<UIWidget> w(&widget);
    auto tween = tween::To([w, get] { return w ? static_cast<float>((w.Get()->*get)()) : 0.0f; },
                           [w, set](float v) {
                               // Halves to even, as the engine rounds.
                               if (UIWidget* target = w.Get())
                                   (target->*set)(engine::FloatToInt32(static_cast<double>(std::nearbyint(v))));
                           },
                           static_cast<float>(end), duration);
    tween->SetEase(tween::Ease::Linear).SetTarget(&widget);
    // The slot is weak, so the widget doesn't keep a tween alive; an expired slot simply means
    // there is nothing to kill next time.
    running = tween;
    return tween;
}

}  // namespace

std::shared_ptr<tween::Tween> WidgetSizeTween::Width(UIWidget& widget, float duration, int width) {
    return SizeTween(widget, widget._widthTween, &UIWidget::width, &UIWidget::SetWidth, duration, width);
}

std::shared_ptr<tween::Tween> WidgetSizeTween::Height(UIWidget& widget, float duration, int height) {
    return SizeTween(widget, widget._heightTween, &UIWidget::height, &UIWidget::SetHeight, duration, height);
}

}  // namespace citadel::uikit

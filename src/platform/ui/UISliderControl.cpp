/*
 * Turns presses and drags into a value from 0 to 1 and puts the thumb where that value lies. A
 * pointer event goes through FollowPointer, which measures the pointer along the rectangle's long
 * side and passes the share through ValueAt to SetValue; PlaceThumb goes the other way through
 * ThumbAt. A subclass that overrides one of these two must keep the other its inverse, or the
 * thumb drifts from the pointer.
 */
#include "platform/ui/UISliderControl.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Template.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/ui/UIWidget.h"

namespace citadel::uikit {

// NaN and infinities are dropped before the clamp, so the stored value stays finite and within
// 0..1.
void UIProgressControl::SetValue(float value) {
    if (!std::isfinite(value)) return;
    value = engine::MathUtil::Clamp01(value);
    if (_steps >= 2) {
        const auto intervals = static_cast<float>(_steps - 1);
        // Rounds to the nearest step: with 3 steps there are 2 intervals, so 0.6 becomes 1.2,
        // rounds to 1 and gives 0.5.
        value = std::round(value * intervals) / intervals;
    }
    const bool changed = value != _value;
    _value = value;
    // The value is stored and the thumb placed before onChange runs, so a callback reads the new
    // state. The thumb is placed even for an unchanged value.
    PlaceThumb();
    if (changed) onChange.Call("UIProgressControl.onChange", value);
}

void UIProgressControl::SetNumberOfSteps(int steps) {
    _steps = std::max(steps, 0);
    // Snaps the present value to the new steps, which can call onChange.
    SetValue(_value);
}

void UIProgressControl::SetThumb(engine::GameObject* thumb) {
    _thumb = thumb;
    PlaceThumb();
}

engine::Vector4 UIProgressControl::Rectangle() const {
    if (const auto* box = gameObject()->GetComponent<engine::BoxCollider>())
        return {box->center.x, box->center.y, box->size.x, box->size.y};
    if (const auto* widget = gameObject()->GetComponent<UIWidget>())
        return {0.0f, 0.0f, static_cast<float>(widget->width()), static_cast<float>(widget->height())};
    return {0.0f, 0.0f, 100.0f, 100.0f};
}

bool UIProgressControl::horizontal() const {
    const engine::Vector4 r = Rectangle();
    // The sizes are compared without sign; on a tie the control is horizontal.
    return std::fabs(r.z) >= std::fabs(r.w);
}

void UIProgressControl::PlaceThumb() {
    engine::GameObject* thumb = _thumb.Get();
    if (!thumb || !gameObject()) return;
    const engine::Vector4 r = Rectangle();
    const float along = ThumbAt(_value);
    // For a slider with centre 0, width 200 and value 0.25, x is 0 - 100 + 50 = -50.
    const engine::Vector3 local = horizontal() ? engine::Vector3(r.x - r.z * 0.5f + r.z * along, r.y, 0.0f)
                                               : engine::Vector3(r.x, r.y - r.w * 0.5f + r.w * along, 0.0f);
    thumb->transform()->SetPosition(transform()->TransformPoint(local));
}

void UIProgressControl::FollowPointer() {
    const UITouch* touch = UIInputHandler::currentTouch();
    const engine::Camera* camera = UIInputHandler::currentCamera();
    if (!touch || !camera) return;
    const auto local = UIInputHandler::PixelToLocal(*camera, touch->position, *transform());
    if (!local) return;
    const engine::Vector4 r = Rectangle();
    const float length = horizontal() ? r.z : r.w;
    // A control without length has no place to measure, and the division below needs a length
    // other than zero.
    if (length == 0.0f) return;
    const float start = horizontal() ? r.x - r.z * 0.5f : r.y - r.w * 0.5f;
    SetValue(ValueAt(((horizontal() ? local->x : local->y) - start) / length));
}

void UIProgressControl::OnPress(bool isPressed) {
    if (isPressed) FollowPointer();
}

void UIProgressControl::OnDrag(engine::Vector2 delta) {
    (void)delta;
    FollowPointer();
}

// Writes the fields directly, so copying neither calls onChange nor moves a thumb. The copied
// handle still names the source's thumb until RemapReferences runs.
void UIProgressControl::CopyProgressInto(UIProgressControl& copy) const {
    copy.onChange = onChange;
    copy._value = _value;
    copy._steps = _steps;
    copy._thumb = _thumb;
}

void UIProgressControl::RemapReferences(const engine::CloneMap& map) { _thumb = map.Map(_thumb); }

std::shared_ptr<engine::Component> UISliderControl::CopyForClone() const {
    return CopyAs<UISliderControl>([this](UISliderControl& copy) { CopyProgressInto(copy); });
}

void UIScrollBarControl::SetBarSize(float size) {
    if (!std::isfinite(size)) return;
    _barSize = engine::MathUtil::Clamp01(size);
    PlaceThumb();
}

float UIScrollBarControl::ValueAt(float along) const {
    const float room = 1.0f - _barSize;
    // With a bar of 0.25 the centre travels from 0.125 to 0.875, so a press at 0.5 gives 0.375 /
    // 0.75 = 0.5. A bar that fills the length leaves no room, and the value stays as it is.
    return room <= 0.0f ? value() : (along - _barSize * 0.5f) / room;
}

float UIScrollBarControl::ThumbAt(float v) const { return _barSize * 0.5f + v * (1.0f - _barSize); }

std::shared_ptr<engine::Component> UIScrollBarControl::CopyForClone() const {
    return CopyAs<UIScrollBarControl>([this](UIScrollBarControl& copy) {
        CopyProgressInto(copy);
        copy._barSize = _barSize;
    });
}

}  // namespace citadel::uikit

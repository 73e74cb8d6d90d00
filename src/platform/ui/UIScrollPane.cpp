/*
 * Scrolls a panel's content by drag, wheel or direct placement, and keeps it within the panel's
 * window. Press and Drag move the content and build up a velocity; after release, Step plays that
 * velocity out frame by frame or hands over to a spring. Limits come from comparing contentRect
 * with windowRect, both in the panel's local units, and ConstrainOffset turns the difference into
 * the move that brings content back. A flag set after a drag or wheel step makes NotifyIfStopped
 * report once when velocity and spring have both ended.
 */
#include "platform/ui/UIScrollPane.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UISpringPanel.h"

namespace citadel::uikit {

using engine::Vector2;
using engine::Vector3;

namespace {

// The pivot's place along each axis, 0 (left, bottom) to 1 (right, top).
Vector2 PivotShare(UIPivot pivot) {
    // Relies on pivots being numbered row by row from the top, three to a row: value 5 gives (1,
    // 0.5), the middle of the right edge.
    const int i = static_cast<int>(pivot);
    return {static_cast<float>(i % 3) * 0.5f, 1.0f - static_cast<float>(i / 3) * 0.5f};
}

// How far content [cmin, cmax] moves along one axis to sit inside the
// window [wmin, wmax]; content smaller than the window rests at `share`.
float AxisConstraint(float cmin, float cmax, float wmin, float wmax, float share) {
    const float content = cmax - cmin;
    const float window = wmax - wmin;
    // Window 0 to 100, content 10 to 50, share 0.5: the centres are 50 and 30, so the content
    // moves by 20.
    if (content <= window) return (wmin + share * window) - (cmin + share * content);
    // Larger content must leave no gap at either edge. In a window 0 to 100, content 20 to 200
    // moves by -20, and content -150 to 80 moves by 20.
    if (cmin > wmin) return wmin - cmin;
    if (cmax < wmax) return wmax - cmax;
    return 0.0f;
}

// Stands in for the frame time when Drag would otherwise divide by zero.
constexpr float kFallbackFrame = 1.0f / 30.0f;
constexpr float kRestingSpeed = 1.0f;  // panel units per second

}  // namespace

UIPanel* UIScrollPane::panel() const { return gameObject()->GetComponent<UIPanel>(); }

UIRect2 UIScrollPane::contentRect() const {
    UIRect2 r;
    const engine::Transform* self = transform();
    for (const UIWidget* w : gameObject()->GetComponentsInChildren<UIWidget>(false)) {
        if (!w->activeAndEnabled()) continue;
        for (const Vector3& corner : w->worldCorners()) {
            const Vector3 p = self->InverseTransformPoint(corner);
            // The first corner seeds both bounds, so the origin is not drawn into the rectangle.
            // With no enabled widget it stays empty, and callers then leave the content alone.
            if (r.empty) {
                r.min = r.max = {p.x, p.y};
                r.empty = false;
                continue;
            }
            r.min = {std::min(r.min.x, p.x), std::min(r.min.y, p.y)};
            r.max = {std::max(r.max.x, p.x), std::max(r.max.y, p.y)};
        }
    }
    return r;
}

UIRect2 UIScrollPane::windowRect() const {
    const UIPanel* p = panel();
    if (!p) return {};
    const engine::Vector4 clip = p->finalClipRegion();
    // Softness narrows the window on both sides, so content comes to rest clear of the faded
    // border. A 300 x 200 region around the origin with softness 4 spans -146 to 146 and -96 to
    // 96.
    Vector2 soft;
    if (p->clipping() == UIPanel::Clipping::SoftClip) soft = p->clipSoftness();
    const Vector2 half{clip.z * 0.5f, clip.w * 0.5f};
    return {{clip.x - half.x + soft.x, clip.y - half.y + soft.y}, {clip.x + half.x - soft.x, clip.y + half.y - soft.y},
            false};
}

Vector2 UIScrollPane::AxisMask(Vector2 v) const {
    switch (movement) {
    case Movement::Horizontal: return {v.x, 0.0f};
    case Movement::Vertical: return {0.0f, v.y};
    case Movement::Unrestricted: return v;
    case Movement::Custom: return {v.x * customMovement.x, v.y * customMovement.y};
    }
    return v;
}

Vector2 UIScrollPane::ConstrainOffset() const {
    const UIRect2 content = contentRect();
    const UIRect2 window = windowRect();
    if (content.empty || window.empty) return {};
    const Vector2 share = PivotShare(contentPivot);
    Vector2 offset{AxisConstraint(content.min.x, content.max.x, window.min.x, window.max.x, share.x),
                   AxisConstraint(content.min.y, content.max.y, window.min.y, window.max.y, share.y)};
    // Axes the pane may not scroll along are never corrected. A non-zero custom factor lets the
    // full correction through, unscaled.
    if (movement == Movement::Horizontal) offset.y = 0.0f;
    if (movement == Movement::Vertical) offset.x = 0.0f;
    if (movement == Movement::Custom) {
        if (customMovement.x == 0.0f) offset.x = 0.0f;
        if (customMovement.y == 0.0f) offset.y = 0.0f;
    }
    return offset;
}

void UIScrollPane::MoveRelative(Vector3 delta) { MovePanelBy(*gameObject(), delta); }

void UIScrollPane::MoveAbsolute(Vector3 worldDelta) {
    const engine::Transform* t = transform();
    // Subtracting the transformed origin cancels the translation, leaving only rotation and scale
    // to act on the delta.
    const Vector3 local = t->InverseTransformPoint(worldDelta) - t->InverseTransformPoint(Vector3{});
    MoveRelative(local);
}

void UIScrollPane::ResetPosition() {
    // A glide or spring still running would carry the content away from the position set here.
    StopMomentum();
    UISpringPanel::Stop(*gameObject());
    const UIRect2 content = contentRect();
    const UIRect2 window = windowRect();
    if (content.empty || window.empty) return;
    const Vector2 share = PivotShare(contentPivot);
    // Lines up the pivot points of content and window. ConstrainOffset, by contrast, leaves larger
    // content where it is as long as it covers the window.
    const Vector2 target = window.min + Vector2{share.x * window.size().x, share.y * window.size().y};
    const Vector2 at = content.min + Vector2{share.x * content.size().x, share.y * content.size().y};
    Vector2 move = target - at;
    if (movement == Movement::Horizontal) move.y = 0.0f;
    if (movement == Movement::Vertical) move.x = 0.0f;
    MoveRelative({move.x, move.y, 0.0f});
}

void UIScrollPane::SetDragAmount(float x, float y) {
    StopMomentum();
    UISpringPanel::Stop(*gameObject());
    const UIRect2 content = contentRect();
    const UIRect2 window = windowRect();
    if (content.empty || window.empty) return;
    Vector2 move;
    const Vector2 spare = content.size() - window.size();
    // x runs from 0 (left end) to 1 (right end). With a window 0 to 100 and content 300 wide, 0.5
    // puts the content's left edge at -100. y runs from 0 (top) to 1 (bottom), and an axis without
    // spare content stays put.
    if (movement != Movement::Vertical && spare.x > 0.0f) move.x = (window.min.x - x * spare.x) - content.min.x;
    if (movement != Movement::Horizontal && spare.y > 0.0f) move.y = (window.max.y + y * spare.y) - content.max.y;
    MoveRelative({move.x, move.y, 0.0f});
}

// Returns true when a correction was needed, even if the spring has only just begun. The spring
// branch leaves the momentum alone, so release and Step stop it before calling.
bool UIScrollPane::RestrictWithinBounds(bool instant) {
    const Vector2 offset = ConstrainOffset();
    if (offset.magnitude() < 0.001f) return false;
    if (instant || dragEffect != DragEffect::MomentumAndSpring) {
        MoveRelative({offset.x, offset.y, 0.0f});
        StopMomentum();
        return true;
    }
    UISpringPanel::Begin(*gameObject(), transform()->localPosition() + Vector3{offset.x, offset.y, 0.0f},
                         springStrength);
    return true;
}

Vector2 UIScrollPane::PixelsToPanelUnits(Vector2 pixels) const {
    const UIRoot* root = UIRoot::FindAbove(transform());
    if (!root || !root->camera()) return pixels;
    const UITouch* touch = UIInputHandler::currentTouch();
    // Converts both ends of the movement and subtracts, so the panel's own position drops out.
    // Without a current touch the movement is measured from pixel (0, 0).
    const Vector2 end = touch ? touch->position : pixels;
    const Vector2 start = end - pixels;
    const Vector3 a = UIRoot::ScreenToLocal(*transform(), {start.x, start.y, 0.0f});
    const Vector3 b = UIRoot::ScreenToLocal(*transform(), {end.x, end.y, 0.0f});
    return {b.x - a.x, b.y - a.y};
}

void UIScrollPane::Press(bool isPressed) {
    if (isPressed) {
        _pressed = true;
        StopMomentum();
        UISpringPanel::Stop(*gameObject());
        return;
    }
    // A release without a press before it is ignored.
    if (!_pressed) return;
    _pressed = false;
    SettleAfterRelease();
}

void UIScrollPane::SettleAfterRelease() {
    // Step does not fade the velocity under DragEffect::None, so any left here would keep
    // NotifyIfStopped waiting.
    if (dragEffect == DragEffect::None) StopMomentum();
    if (restrictWithinPanel && ConstrainOffset().magnitude() >= 0.001f) {
        StopMomentum();
        RestrictWithinBounds(dragEffect != DragEffect::MomentumAndSpring);
    }
    // A press that never became a drag ends here, without callbacks.
    if (!_dragging) return;
    _dragging = false;
    _awaitingRest = true;
    // Runs a local copy, so the handler may replace onDragFinished while it is being called.
    if (const Callback<> finished = onDragFinished; finished) finished();
}

void UIScrollPane::StartDragIfNeeded() {
    if (_dragging) return;
    _dragging = true;
    if (const Callback<> started = onDragStarted; started) started();
}

void UIScrollPane::Drag(Vector2 pixels) {
    if (!_pressed) Press(true);
    StartDragIfNeeded();
    Vector2 move = AxisMask(PixelsToPanelUnits(pixels));
    if (restrictWithinPanel) {
        // The correction points back inside, so a move of opposite sign pulls further out: with a
        // correction of 20, a move of -8 becomes -4.
        const Vector2 out = ConstrainOffset();
        // Pulling content further out of the window counts half.
        if (out.x != 0.0f && (out.x > 0.0f) != (move.x > 0.0f)) move.x *= 0.5f;
        if (out.y != 0.0f && (out.y > 0.0f) != (move.y > 0.0f)) move.y *= 0.5f;
    }
    MoveRelative({move.x, move.y, 0.0f});
    const float dt = engine::Time::deltaTime() > 0.0f ? engine::Time::deltaTime() : kFallbackFrame;
    // Averages the old velocity with this frame's speed, which evens out jerky input. From rest,
    // 10 units in 0.02 s gives 250 units per second, and the same again gives 375.
    _velocity = _velocity * 0.5f + move * (0.5f / dt);
}

void UIScrollPane::Scroll(float delta) {
    Vector2 step = AxisMask({delta * scrollWheelFactor, delta * scrollWheelFactor});
    if (movement == Movement::Horizontal) step.x = -step.x;
    // Positive vertical steps move the panel down; the horizontal case above is flipped to move it
    // left.
    MoveRelative({step.x, -step.y, 0.0f});
    if (restrictWithinPanel) RestrictWithinBounds(false);
    _awaitingRest = true;
}

void UIScrollPane::Update() { Step(engine::Time::deltaTime()); }

void UIScrollPane::Step(float seconds) {
    // While held, the content follows Drag alone: no glide and no stop notice.
    if (_pressed) return;
    if (_velocity.magnitude() > 0.0f && dragEffect != DragEffect::None) {
        // Content that ran out of the window in an earlier step comes back.
        // The test comes before the step: content whose views are recycled
        // after the frame's updates (a long list) is measured as it was laid
        // out, never half-way through a move.
        if (restrictWithinPanel && ConstrainOffset().magnitude() >= 0.001f) {
            StopMomentum();
            RestrictWithinBounds(dragEffect != DragEffect::MomentumAndSpring);
        } else {
            MoveRelative({_velocity.x * seconds, _velocity.y * seconds, 0.0f});
            // Exponential fading depends on elapsed time, not frame count: two steps of 0.05 s
            // slow it as much as one of 0.1 s. The max keeps negative time from speeding it up.
            _velocity = _velocity * std::exp(-dampenStrength * std::max(seconds, 0.0f));
            // The fade alone would only approach zero, so this cut-off is what lets the pane come
            // to rest.
            if (_velocity.magnitude() < kRestingSpeed) StopMomentum();
        }
    }
    NotifyIfStopped();
}

void UIScrollPane::NotifyIfStopped() {
    if (!_awaitingRest || _velocity.magnitude() > 0.0f || UISpringPanel::IsRunning(*gameObject())) return;
    // Cleared before the call, so a handler that scrolls again can ask for another notice.
    _awaitingRest = false;
    if (const Callback<> stopped = onStoppedMoving; stopped) stopped();
}

// Copies settings only, not callbacks, velocity or drag state. A new setting must be added here or
// clones lose it.
std::shared_ptr<engine::Component> UIScrollPane::CopyForClone() const {
    return CopyAs<UIScrollPane>([this](UIScrollPane& copy) {
        copy.movement = movement;
        copy.dragEffect = dragEffect;
        copy.contentPivot = contentPivot;
        copy.customMovement = customMovement;
        copy.restrictWithinPanel = restrictWithinPanel;
        copy.dampenStrength = dampenStrength;
        copy.scrollWheelFactor = scrollWheelFactor;
        copy.springStrength = springStrength;
    });
}

}  // namespace citadel::uikit

// A scroll view: drags, wheel turns and springs move the panel on its
// object (and its clip offset the other way, see UISpringPanel.h), so the
// content under the panel slides behind a fixed window.
//
// Content. The content is every enabled widget on an active object under
// the panel's object; its rectangle (contentRect) is measured in the
// panel's local units from the widgets' corners. The window (windowRect)
// is the panel's clip region in force, less the softness of a soft clip.
//
// Movement. `movement` says which axes follow the pointer: horizontal,
// vertical, both (unrestricted) or `customMovement` (the pointer's
// movement scaled per axis). A drag moves the content with the pointer;
// when restricted, movement beyond the window's edge counts half. On
// release the content keeps its velocity (momentum) and slows down by
// e^(-dampenStrength x seconds); content out of the window springs back
// (dragEffect MomentumAndSpring) or jumps back (the other effects).
//
// Notifications: onDragStarted at the first drag movement after a press;
// onDragFinished at the release that ends a drag; onStoppedMoving once the
// content came to rest after a drag (momentum spent, spring arrived). Each
// is one callback; setting it replaces the one before.
//
// Input. The pane takes presses, drags and wheel turns sent to its own
// object by the event system, and those forwarded by UIDragScrollForwarder
// from its items; drags in pixels are turned into panel units through the
// UI root's camera. Main thread only.
#pragma once

#include <memory>

#include "platform/engine/Callback.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/ui/UIDragScrollForwarder.h"
#include "platform/ui/UIEventHandler.h"
#include "platform/ui/UIWidget.h"

namespace citadel::uikit {

class UIPanel;

// A rectangle by its corners; empty when nothing was measured.
struct UIRect2 {
    engine::Vector2 min;
    engine::Vector2 max;
    bool empty = true;
    engine::Vector2 size() const { return max - min; }
};

class UIScrollPane final : public engine::Component, public UIEventHandler, public UIScrollReceiver {
public:
    enum class Movement { Horizontal, Vertical, Unrestricted, Custom };
    enum class DragEffect { None, Momentum, MomentumAndSpring };

    Movement movement = Movement::Horizontal;
    DragEffect dragEffect = DragEffect::MomentumAndSpring;
    // Which corner or edge of the content ResetPosition lines up with the
    // window's, and where content smaller than the window rests.
    UIPivot contentPivot = UIPivot::TopLeft;
    // The pointer's movement is multiplied by this for Movement::Custom.
    engine::Vector2 customMovement{1.0f, 0.0f};
    bool restrictWithinPanel = true;
    // Momentum left after one second is e^-dampenStrength of the start.
    float dampenStrength = 9.0f;
    // Panel units per wheel notch.
    float scrollWheelFactor = 50.0f;
    // Strength of the spring that brings content back into the window.
    float springStrength = 13.0f;

    Callback<> onDragStarted;
    Callback<> onDragFinished;
    Callback<> onStoppedMoving;

    // The panel on this object; nullptr when none.
    UIPanel* panel() const;
    bool isDragging() const { return _dragging; }
    bool isPressed() const { return _pressed; }
    // Panel units per second the content moves by momentum.
    engine::Vector2 velocity() const { return _velocity; }
    UIRect2 contentRect() const;
    UIRect2 windowRect() const;
    // How far the content must move (panel units, on the axes that move)
    // to sit inside the window; zero when it does.
    engine::Vector2 ConstrainOffset() const;

    // Lines the content's pivot point up with the window's, stops momentum
    // and springs.
    void ResetPosition();
    // Places the content by its share of the scrollable range on each axis:
    // 0 shows the left/top end, 1 the right/bottom end. Axes that do not
    // move and content smaller than the window are left alone.
    void SetDragAmount(float x, float y);
    // Moves content that is out of the window back into it, at once or by
    // the spring; false when it was inside already.
    bool RestrictWithinBounds(bool instant);
    void MoveRelative(engine::Vector3 delta);
    // Moves by a delta given in world units.
    void MoveAbsolute(engine::Vector3 worldDelta);
    // Stops momentum (the content's velocity).
    void StopMomentum() { _velocity = {}; }

    // What the event system and the forwarders deliver.
    void Press(bool isPressed);
    // `pixels`: the pointer's movement on the screen.
    void Drag(engine::Vector2 pixels);
    void Scroll(float delta);

    void OnPress(bool isPressed) override { Press(isPressed); }
    void OnDrag(engine::Vector2 delta) override { Drag(delta); }
    void OnScroll(float delta) override { Scroll(delta); }
    void OnScrollPress(bool isPressed) override { Press(isPressed); }
    void OnScrollDrag(engine::Vector2 delta) override { Drag(delta); }
    void OnScrollWheel(float delta) override { Scroll(delta); }

    // One step of momentum, spring-back and the stopped test; Update steps
    // by the frame time.
    void Step(float seconds);

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Update() override;

private:
    engine::Vector2 AxisMask(engine::Vector2 v) const;
    engine::Vector2 PixelsToPanelUnits(engine::Vector2 pixels) const;
    void StartDragIfNeeded();
    void SettleAfterRelease();
    void NotifyIfStopped();

    bool _pressed = false;
    bool _dragging = false;
    bool _awaitingRest = false;
    engine::Vector2 _velocity;
};

}  // namespace citadel::uikit

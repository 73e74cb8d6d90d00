// The UI's event system: the component on a UI camera that turns the input
// device's pointer, touch and key events into notifications for the
// widgets that camera shows (UIEventHandler.h). Switching it off (the
// component's enabled flag) stops all UI input through that camera.
//
// Each frame, in its Update, it walks the device's events of the frame in
// order. For each pointer (the mouse's buttons, each touch) it hit-tests
// the position through the camera and tracks:
//   hover        the mouse over an object, while no button is held
//                (OnHover true/false); held still on one object for
//                tooltipDelay seconds, OnTooltip(true), until it moves off,
//                presses or scrolls (OnTooltip(false));
//   press        OnPress(true) on the object hit, then the selection moves
//                to it (OnSelect false to the old, true to the new; pressing
//                nothing clears the selection);
//   drag         once the pointer moved more than dragThreshold pixels from
//                where it pressed: OnDragStart, then OnDrag with each
//                movement (the first carries all of it since the press),
//                always to the pressed object, even when its collider was
//                switched off meanwhile; OnDragOut and OnDragOver to the
//                objects the pointer leaves and enters (with the dragged
//                object);
//   release      OnPress(false) to the pressed object; after a drag OnDrop
//                (with the dragged object) on the object under the pointer
//                when that is another one, then OnDragEnd; without a drag,
//                OnClick when released over the pressed object, and
//                OnDoubleClick after it when the previous click on the same
//                object was at most doubleClickTime seconds before;
//   cancel       (a cancelled touch) OnPress(false), and OnDragEnd after a
//                drag; nothing else.
// Scroll-wheel movement goes to the object under the mouse (OnScroll), key
// presses to the selected object (OnKey; Return and KeypadEnter then also
// OnSubmit), and so does typed text (OnText).
//
// Hit test. Colliders count when enabled on an active object under the
// camera's UI root (the root of the camera's hierarchy), on a layer the
// camera draws. UI colliders are flat: the x-y rectangle of the box in its
// object's own space (centre and size, so it moves, scales and turns with
// the widget) as the camera sees it. A point outside the clip region of any
// clipping panel above the collider misses it. Of the colliders hit, the
// top-most in draw order wins: the higher depth of the widget's panel,
// then the higher depth of the widget on the collider's object, then the
// one nearer the camera, then the widget made later. The rectangles are measured once a frame, before
// the first hit test of the frame (PrepareHitTest measures again now).
//
// Delivery goes to every enabled component of the target object that is a
// UIEventHandler, in component order; handlers may destroy any object. While
// a pointer's events are delivered, currentTouch() names its state.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {
class Camera;
class GameObject;
class Transform;
}  // namespace citadel::engine

namespace citadel::uikit {

struct UIInputEvent;

// One pointer's state as the event system tracks it.
struct UITouch {
    // -1, -2, -3: the mouse's buttons; 0 and up: touches.
    int id = 0;
    engine::Vector2 position;
    // Movement since the previous event of this pointer.
    engine::Vector2 delta;
    engine::Vector2 pressPosition;
    // What the pointer pressed, what is under it now, what it drags. A
    // component may move the press or the drag to another object during
    // delivery (a drag that continues on a copy).
    engine::Handle<engine::GameObject> pressed;
    engine::Handle<engine::GameObject> current;
    engine::Handle<engine::GameObject> dragged;
    bool isDown = false;
    bool dragStarted = false;
    float pressTime = 0;
};

class UIInputHandler final : public engine::Component {
public:
    // The handler on `camera`'s object; nullptr when none.
    static UIInputHandler* On(const engine::Component* camera);
    // The pointer whose events are being delivered; nullptr outside
    // delivery.
    static UITouch* currentTouch();
    // The camera whose handler is delivering; nullptr outside delivery.
    static engine::Camera* currentCamera();
    // Where the ray through a screen pixel meets the x-y plane of
    // `transform`, in its local units; nullopt when it runs along the plane.
    static std::optional<engine::Vector3> PixelToLocal(const engine::Camera& camera, engine::Vector2 pixel,
                                                       const engine::Transform& transform);
    // The object that takes key events; nullptr when none.
    static engine::GameObject* selectedObject();
    // Moves the selection (with OnSelect notifications); nullptr clears it.
    static void SetSelectedObject(engine::GameObject* object);

    // Pixels a pointer moves before a press becomes a drag; 10 until set.
    float dragThreshold = 10.0f;
    // Seconds between two clicks of a double click; 0.25 until set.
    float doubleClickTime = 0.25f;
    // Seconds of hovering still before the tooltip shows; 1 until set.
    float tooltipDelay = 1.0f;

    // The camera on this object; nullptr when none.
    engine::Camera* camera() const;
    // The object under a screen pixel (see above); nullptr when none.
    engine::GameObject* HitTest(engine::Vector2 pixel);
    void PrepareHitTest();
    // The events of the current frame, processed once (Update does this).
    void ProcessFrame();
    // The state of pointer `id`; nullptr when it is not tracked.
    const UITouch* touch(int id) const;

    UIInputHandler();
    ~UIInputHandler() override;
    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Update() override;
    void OnDisable() override;

private:
    struct HitList;
    struct Hover;

    UITouch& Pointer(int id);
    bool AnyMouseButtonDown() const;
    void Process(const UIInputEvent& event);
    void Down(int pointer, engine::Vector2 position);
    void Up(int pointer, engine::Vector2 position, bool cancelled);
    void MoveMouse(engine::Vector2 position);
    void Press(UITouch& t);
    void Move(UITouch& t, engine::Vector2 position);
    void Release(UITouch& t, bool cancelled);
    void Click(const engine::Handle<engine::GameObject>& target);
    void MoveHover(engine::GameObject* over);
    void UpdateTooltip();
    void HideTooltip();
    void Scroll(float delta);
    void Key(int key);
    void Forget(int id);

    std::unique_ptr<HitList> _hits;
    std::vector<std::unique_ptr<UITouch>> _touches;
    std::unique_ptr<Hover> _hover;
    std::int64_t _processedFrame = -1;
};

}  // namespace citadel::uikit

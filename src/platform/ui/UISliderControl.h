// Slider and scroll bar: a value from 0 to 1 along the control's long side
// (horizontal when its rectangle is at least as wide as it is tall),
// set by pressing on the control and dragging. The rectangle is the x-y box
// of the object's collider, else the widget's size around the object's
// origin. The thumb object, when set, is moved to where the value lies.
//
// A slider's value is where the pointer is (snapped to numberOfSteps
// evenly spaced values when there are at least 2). A scroll bar's thumb
// covers barSize of the length; its value says where the thumb's centre
// lies in what is left, and a press centres the thumb on the pointer.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/ui/UICallbackList.h"
#include "platform/ui/UIEventHandler.h"

namespace citadel::engine {
class GameObject;
}

namespace citadel::uikit {

class UIProgressControl : public engine::Component, public UIEventHandler {
public:
    // Called with the new value whenever it changes.
    UICallbackList<float> onChange;

    float value() const { return _value; }
    // Clamped to 0..1, then snapped to the steps.
    void SetValue(float value);
    // 0 or 1: any value; n >= 2: n evenly spaced values.
    int numberOfSteps() const { return _steps; }
    void SetNumberOfSteps(int steps);
    engine::GameObject* thumb() const { return _thumb.Get(); }
    void SetThumb(engine::GameObject* thumb);
    bool horizontal() const;

    void OnPress(bool isPressed) override;
    void OnDrag(engine::Vector2 delta) override;

    void RemapReferences(const engine::CloneMap& map) override;

protected:
    void CopyProgressInto(UIProgressControl& copy) const;
    // The value for a point along the long side (0 at its start, 1 at its
    // end).
    virtual float ValueAt(float along) const { return along; }
    // Where along the long side the thumb's centre goes for the value.
    virtual float ThumbAt(float value) const { return value; }
    void PlaceThumb();

private:
    // (centre x, centre y, width, height) in the object's own units.
    engine::Vector4 Rectangle() const;
    void FollowPointer();

    float _value = 0;
    int _steps = 0;
    engine::Handle<engine::GameObject> _thumb;
};

class UISliderControl final : public UIProgressControl {
public:
    std::shared_ptr<engine::Component> CopyForClone() const override;
};

class UIScrollBarControl final : public UIProgressControl {
public:
    // The share of the length the thumb covers, 0..1.
    float barSize() const { return _barSize; }
    void SetBarSize(float size);

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    float ValueAt(float along) const override;
    float ThumbAt(float value) const override;

private:
    float _barSize = 0.25f;
};

}  // namespace citadel::uikit

// The UI toolkit (namespace uikit, so that the framework's own ui folder
// keeps citadel::ui): a root that sets the scale of everything under it,
// panels that clip, widgets with a size. Its units are UI units: a root maps
// its active height onto the screen's height in pixels.
//
// UIRoot is the top of a UI hierarchy. Every enabled root is listed in the
// order it was enabled; the first of the list is "the UI root" of the
// utilities. Main thread only.
//
// The root and its camera. A root writes its own transform: a uniform
// scale of 2 / activeHeight, so that the screen's height is 2 world units
// whatever the active height. Its camera (the first camera on the root or
// below it, by convention the child "Camera") is orthographic with a half
// height of 1 world unit and sits at the root's origin, so the screen's
// centre is the root's origin and one UI unit at the root is
// 1 / pixelSizeAdjustment screen pixels. The root applies both when it
// wakes, when it is enabled, every update, and before each conversion
// below, so positions convert the same way from the first frame on.
//
// Spaces: a widget's local units (its transform's), world, UI (the root's
// local units: the screen's centre is (0, 0), its height activeHeight) and
// screen pixels ((0, 0) bottom-left, as the camera's pixel space). Without
// a camera the conversions use the same orthographic mapping computed
// from the screen.
#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {
class Camera;
class Transform;
}  // namespace citadel::engine

namespace citadel::uikit {

class UIRoot final : public engine::Component {
public:
    // Flexible: one UI unit per pixel, within [minimumHeight, maximumHeight].
    // Constrained: the screen's height is always manualHeight UI units.
    enum class Scaling { Flexible, Constrained };

    Scaling scalingStyle() const { return _scaling; }
    void SetScalingStyle(Scaling scaling) { _scaling = scaling; }
    // Heights below 1 are refused (the value is kept).
    int manualHeight() const { return _manualHeight; }
    void SetManualHeight(int height);
    int minimumHeight() const { return _minimumHeight; }
    void SetMinimumHeight(int height);
    int maximumHeight() const { return _maximumHeight; }
    void SetMaximumHeight(int height);

    // The screen's height in UI units.
    int activeHeight() const;
    // UI units per screen pixel: activeHeight / the screen's height.
    float pixelSizeAdjustment() const;

    // World units per UI unit at the root: 2 / activeHeight.
    float rootScale() const;
    // Writes the root's scale and sets up its camera (see above).
    void ApplyConvention();
    // The root's camera; nullptr when none.
    engine::Camera* camera() const;

    engine::Vector3 WorldToScreen(engine::Vector3 world) const;
    engine::Vector3 ScreenToWorld(engine::Vector3 pixel) const;
    engine::Vector3 WorldToUI(engine::Vector3 world) const;
    engine::Vector3 UIToWorld(engine::Vector3 ui) const;
    engine::Vector3 UIToScreen(engine::Vector3 ui) const { return WorldToScreen(UIToWorld(ui)); }
    engine::Vector3 ScreenToUI(engine::Vector3 pixel) const { return WorldToUI(ScreenToWorld(pixel)); }
    // A point of `widget`'s local space, and back.
    static engine::Vector3 LocalToScreen(const engine::Transform& widget, engine::Vector3 local);
    static engine::Vector3 ScreenToLocal(const engine::Transform& widget, engine::Vector3 pixel);

    // The toolkit's screen size in pixels (the engine screen's).
    static engine::Vector2 screenSize();
    // The enabled roots, in the order they were enabled.
    static std::vector<UIRoot*> list();
    // The root on `transform` or the nearest above it; nullptr when none.
    static UIRoot* FindAbove(const engine::Transform* transform);

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    Scaling _scaling = Scaling::Constrained;
    int _manualHeight = 720;
    int _minimumHeight = 320;
    int _maximumHeight = 1536;
};

}  // namespace citadel::uikit

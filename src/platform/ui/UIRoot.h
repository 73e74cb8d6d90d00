// The UI toolkit (namespace uikit, so that the framework's own ui folder
// keeps citadel::ui): a root that sets the scale of everything under it,
// panels that clip, widgets with a size. Its units are UI units: a root maps
// its active height onto the screen's height in pixels.
//
// UIRoot is the top of a UI hierarchy. Every enabled root is listed in the
// order it was enabled; the first of the list is "the UI root" of the
// utilities. Main thread only.
#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {
class Transform;
}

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

    // The toolkit's screen size in pixels (the engine screen's).
    static engine::Vector2 screenSize();
    // The enabled roots, in the order they were enabled.
    static std::vector<UIRoot*> list();
    // The root on `transform` or the nearest above it; nullptr when none.
    static UIRoot* FindAbove(const engine::Transform* transform);

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Scaling _scaling = Scaling::Constrained;
    int _manualHeight = 720;
    int _minimumHeight = 320;
    int _maximumHeight = 1536;
};

}  // namespace citadel::uikit

// Moves a panel towards a target local position with a spring: each frame
// it covers the fraction 1 - e^(-strength x frame time) of what is left, so
// the motion is fast at first and eases in, whatever the frame rate. The
// panel's clip offset moves the other way by the same amount, so the
// visible window stays where it was while the content slides under it.
// Reaching the target (within a hundredth of a unit) snaps onto it,
// switches the component off and calls onFinished once. A new Begin
// retargets a running spring. Main thread only.
#pragma once

#include <memory>

#include "platform/engine/Callback.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {
class GameObject;
}

namespace citadel::uikit {

class UISpringPanel final : public engine::Component {
public:
    engine::Vector3 target;
    // Higher is faster; 10 until set. 0 or less jumps at the next step.
    float strength = 10.0f;
    // Called once when the target is reached; kept for the next spring.
    Callback<> onFinished;

    // Starts (or retargets) the spring on `panelObject`, adding the
    // component when missing. Never nullptr.
    static UISpringPanel* Begin(engine::GameObject& panelObject, engine::Vector3 target, float strength);
    // Switches off the spring on `panelObject` where it stands; nothing
    // when it has none.
    static void Stop(engine::GameObject& panelObject);
    // Whether a spring on `panelObject` is moving it.
    static bool IsRunning(const engine::GameObject& panelObject);

    // One step of `seconds`; Update steps by the frame time.
    void Step(float seconds);

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Update() override;
};

// Moves `object` by `delta` in its parent's units and its panel's clip
// offset (when it carries a UIPanel) by the opposite, the convention every
// scroller of the toolkit follows.
void MovePanelBy(engine::GameObject& object, engine::Vector3 delta);

}  // namespace citadel::uikit

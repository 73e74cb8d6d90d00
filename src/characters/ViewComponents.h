// Small view components around the world camera and UI model views:
// placing a camera at a framing around a target, facing or following the
// main camera, grabbing one picture of a camera, and turning or scaling a
// model by touch and drag in a UI view. Main thread only.
#pragma once

#include <memory>

#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/RenderTarget.h"
#include "platform/engine/Vector.h"
#include "platform/ui/UIEventHandler.h"
#include "platform/ui/UIInputDevice.h"

// Each frame, with a target and LookMode: stands above the target by
// cameraOffsetY, turns to the pitch and yaw, and backs off by the distance.
class LockTargetCamera : public citadel::engine::Component {
public:
    bool LookMode = true;
    float cameraLensRotation = -45;
    float cameraAngle = 34;
    float cameraOffsetY = 1;
    float cameraDistance = 14;
    float cameraAngleAdd = 0;
    float cameraLensRotationAdd = 0;
    float cameraDistanceAdd = 0;
    citadel::engine::Handle<citadel::engine::Transform> target;
    citadel::engine::Vector3 vback{0, 0, -1};

    void Place();

protected:
    void Update() override { Place(); }
};

// Faces the main camera each frame: about the vertical only with LookMode,
// straight at it without.
class LookAtMainCamera : public citadel::engine::Component {
public:
    bool LookMode = false;
    void Face();

protected:
    void Update() override { Face(); }
};

// Copies the world position of the object named "Main Camera" each frame.
class FollowCamera : public citadel::engine::Component {
public:
    citadel::engine::Handle<citadel::engine::Transform> target;

protected:
    void Start() override;
    void Update() override;
};

class CaptrueCamera : public citadel::engine::Component {
public:
    // One picture of this object's camera in a new screen-sized 16-bit
    // target (the caller owns it); nullptr without a camera.
    std::shared_ptr<citadel::engine::RenderTarget> GetTexture();
};

// Turns a model by dragging one finger, scales it by pinching two.
class ChangeWithMouse : public citadel::engine::Component, public citadel::uikit::UIEventHandler {
public:
    static constexpr float kMinScale = 360, kMaxScale = 720;
    static constexpr float kLowest = -1200, kHighest = -600;

    bool canSlace = true;
    int speed = 800;
    citadel::engine::Handle<citadel::engine::Transform> ChangeMoudel;
    citadel::engine::Handle<citadel::engine::Transform> target;
    float Rotionspeed = 1;
    float x = 0;
    float z = 0;
    citadel::uikit::UIDeviceTouch oldTouch1;
    citadel::uikit::UIDeviceTouch oldTouch2;
    bool canRotion = false;

    void OnDrag(citadel::engine::Vector2 delta) override;

protected:
    void Update() override;

private:
    void Pinch(const citadel::uikit::UIDeviceTouch& a, const citadel::uikit::UIDeviceTouch& b);
};

// Turns `target` (and `target2`) by drags, as ChangeWithMouse does.
class SpinWithMouseTwo : public citadel::engine::Component, public citadel::uikit::UIEventHandler {
public:
    citadel::engine::Handle<citadel::engine::Transform> target;
    citadel::engine::Handle<citadel::engine::Transform> target2;
    float speed = 1;
    float x = 0;
    float z = 0;

    void OnDrag(citadel::engine::Vector2 delta) override;
};

// What SimplePathControl drives: a camera path animation on the same object.
// The engine has no path animator of its own yet; whichever component plays
// camera paths implements this.
class CameraPathPlayer {
public:
    virtual ~CameraPathPlayer() = default;
    virtual bool isPlaying() const = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // Back to the start of the path.
    virtual void Rewind() = 0;
    // Places the camera at the current point of the path.
    virtual void Evaluate() = 0;
};

// Releasing the primary pointer button toggles the path between playing and
// paused; releasing the secondary one plays it again from the start.
class SimplePathControl : public citadel::engine::Component {
protected:
    void Update() override;
};

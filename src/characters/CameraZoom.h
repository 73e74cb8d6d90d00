// The player's framing of the world view: the configuration's camera
// distance, pitch and yaw, kept within limits, pitch coupled to distance
// while zooming, written to the settings and announced to the scripts
// ("UpdateCameraConfig") after every change.
//
// At most one exists; it publishes itself and registers its switch and
// reset with the scene anchors (the only way scripts reach it). Its frame
// step turns the input device's touches into gestures: two fingers pinch
// (their distance, kPinchPixelsPerUnit pixels to one unit, is the zoom
// magnitude), one finger drags (its horizontal position turns the yaw). The
// first frame of each gesture only records where it starts.
//
// Nothing in the camera transform ever turns NaN or infinite: the "no drag
// yet" sentinel is never subtracted from, a zero range between the distance
// limits couples no pitch, and a non-finite result is not stored. Main
// thread only.
#pragma once

#include <functional>
#include <limits>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Vector.h"

class GameConfig;

class CameraZoom : public citadel::engine::Component {
public:
    static constexpr std::string_view CAMERQ_ZOOM_ANGLE = "CAMERQ_ZOOM_ANGLE";
    static constexpr std::string_view CAMERQ_ZOOM_DISTANCE = "CAMERQ_ZOOM_DISTANCE";
    static constexpr std::string_view CAMERQ_ZOOM_ANGLE_Y = "CAMERQ_ZOOM_ANGLE_Y";
    static constexpr std::string_view kUpdateCameraConfig = "UpdateCameraConfig";
    static constexpr float kNoDrag = std::numeric_limits<float>::lowest();
    static constexpr float kPinchPixelsPerUnit = 100.0f;

    // How the component calls a global script function by name; the Lua
    // host installs it. Until then the announcement is skipped.
    using ScriptCall = std::function<void(std::string_view funcName)>;
    static void SetScriptCall(ScriptCall call);

    // The live component, or nullptr.
    static CameraZoom* _instance();
    static void Enable(bool val);
    static void CameraResetDefault();

    citadel::engine::Handle<GameConfig> gameConfig;
    float distanceRate = 0.13f;
    float rotationRate = 0.2f;
    int maxDistance = 17;
    int minDistance = 11;
    int maxAngle = 38;
    int minAngle = 32;
    float ameraLensRotationDefault = 0;
    float cameraAngleDefault = 0;
    float cameraDistanceDefault = 0;

    bool cleared = false;
    bool _overUI = false;
    citadel::engine::Vector3 point1;
    citadel::engine::Vector3 point2;
    citadel::engine::Vector3 _zoomPos;
    float _lastMag = 0;
    float _rotationPosX = kNoDrag;
    bool _rotateTouch1 = false;
    bool _rotateTouch2 = false;

    // Takes the configuration and its framing as the defaults; clears the
    // gesture state.
    void InitZoom();
    void Clear();
    void UpdateZoom(float mag);
    // Turns the yaw by the drag since the last position; after Clear the
    // first call only records the position.
    void UpdateRotation(float newX);
    void ResetDefault();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    GameConfig* Config();
    void Announce();
    void ReadGestures();
};

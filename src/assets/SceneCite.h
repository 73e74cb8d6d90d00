// The scene objects that live for the whole run, and the switches scripts
// use around full-screen UI: the main camera, the UI root and its UI
// camera; blanking both cameras; lending the UI its own ambient light while
// 3D models are shown in it; a counted touch lock over the UI's input
// handler.
//
// Init runs at the launch sequence's scene-anchor stage, on every launch
// and restart, before the asset manager exists. The first scene provides
// the anchors; one that is missing (no camera tagged "MainCamera", no
// "UIRootPrefab" or no camera on its "Camera" child) is logged as an error
// and left empty, and the operations that use it skip it.
//
// The camera zoom and drag gestures are another service's: it registers
// its operations with SetCameraZoom. Until it does, the three zoom calls
// are logged and do nothing. Main thread only.
#pragma once

#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>

#include "platform/engine/Camera.h"
#include "platform/engine/Color.h"
#include "platform/engine/Vector.h"

namespace citadel::bundle {
class Asset;
}
namespace citadel::uikit {
class UIInputHandler;
}

namespace GameFramework {

class SceneCite {
public:
    using Camera = citadel::engine::Camera;
    using Color = citadel::engine::Color;
    using Transform = citadel::engine::Transform;

    // Culling masks saved by ClearCamera.
    static std::int32_t uiCameraMask;
    static std::int32_t mainMask;
    // The ambient light lent to the UI, and the scene's own saved meanwhile.
    static Color uiLight;
    static Color sceneLight;
    static std::int32_t _ambientLightCount;
    static std::int32_t _disableTimes;

    static Camera* mainCamera();
    static Camera* uiCamera2D();
    static Transform* uiLayer2D();
    // The UI camera's input handler, found on first use; nullptr when none.
    static citadel::uikit::UIInputHandler* _eventSystem();

    static void Init();
    // The main display's width and height in pixels.
    static citadel::engine::Vector2 GetScreenWH();

    // Gives `camera` a post-processing layer set up with `postResource`,
    // triggered by the camera's transform, on volume layer `layer` (the
    // layer named "Camera" for 0), and turns on its HDR drawing. A camera
    // that has a layer already, or nullptr, is left alone.
    static void InitPostProcess(Camera* camera, std::shared_ptr<const citadel::bundle::Asset> postResource, int layer);

    static void ClearCamera();
    static void RevertCamera();

    static void ChangeAmbientLight();
    static void ReverAmbientLight();
    static void UpdateSceneAmbientLight();

    static bool disableTouch();
    static void SetDisableTouch(bool disable);
    static void ResetDisableTouch();

    static void EnableCameraOpreate(bool val);
    static void SetJesture(bool val);
    static void CameraResetDefault();

    // The camera zoom service's operations; an empty member stays a logged
    // no-op.
    struct CameraZoom {
        std::function<void(bool)> enableOperate;
        std::function<void(bool)> setGesture;
        std::function<void()> resetDefault;
    };
    static void SetCameraZoom(CameraZoom zoom);

    // Back to the start-up state: no anchors, no loans, no lock, no zoom
    // service (tests, engine resets).
    static void Reset();

private:
    static void _AlignInputHandler();
};

}  // namespace GameFramework

/*
 * Turns touches into changes of the camera distance, pitch and yaw held in GameConfig. Each frame
 * Update calls ReadGestures, which picks a pinch or a drag and passes it to UpdateZoom or
 * UpdateRotation; these write the configuration, notify the scripts and then save the values.
 * Start has to run first, because InitZoom captures the framing that ResetDefault later restores.
 * The gesture fields carry the previous finger distance or position between frames, so each switch
 * of gesture must reset them or the view would jump.
 */
#include "characters/CameraZoom.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "assets/SceneCite.h"
#include "core/runtime/GameConfig.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/SettingsStore.h"
#include "platform/ui/UIInputDevice.h"

using citadel::engine::SettingsStore;
using citadel::uikit::UIDeviceTouch;
using citadel::uikit::UIInputDevice;
using citadel::uikit::UITouchPhase;

namespace {

// A function-local static is built on first use, so the static entry points do not depend on
// initialisation order across source files.
citadel::engine::Handle<CameraZoom>& Published() {
    static citadel::engine::Handle<CameraZoom> published;
    return published;
}

CameraZoom::ScriptCall& ScriptCallSlot() {
    static CameraZoom::ScriptCall call;
    return call;
}

void StoreSetting(std::string_view key, float value) { SettingsStore::Default().SetFloat(key, value); }

}  // namespace

void CameraZoom::SetScriptCall(ScriptCall call) { ScriptCallSlot() = std::move(call); }

CameraZoom* CameraZoom::_instance() { return Published().Get(); }

void CameraZoom::Enable(bool val) {
    if (CameraZoom* zoom = _instance()) zoom->SetEnabled(val);
}

void CameraZoom::CameraResetDefault() {
    if (CameraZoom* zoom = _instance()) zoom->ResetDefault();
}

void CameraZoom::Awake() {
    CameraZoom* other = _instance();
    if (other && other != this) throw citadel::ScriptError("CameraZoom: a second instance was created");
    Published() = this;
    // The input device reports every finger, so multi-touch needs no switch.
    GameFramework::SceneCite::SetCameraZoom({&CameraZoom::Enable, &CameraZoom::Enable, &CameraZoom::CameraResetDefault});
}

void CameraZoom::OnDestroy() {
    // Only the published component may withdraw the callbacks; a second one, rejected in Awake,
    // must leave those of the first in place.
    if (_instance() != this) return;
    Published() = nullptr;
    GameFramework::SceneCite::SetCameraZoom({});
}

void CameraZoom::Start() { InitZoom(); }

GameConfig* CameraZoom::Config() {
    // Looked up again whenever the handle is empty. The result can still be null, so callers check
    // it.
    if (!gameConfig.Get()) gameConfig = GameConfig::instance();
    return gameConfig.Get();
}

void CameraZoom::InitZoom() {
    // Without a configuration the default fields keep the values they already had.
    if (const GameConfig* config = Config()) {
        ameraLensRotationDefault = config->cameraLensRotation;
        cameraAngleDefault = config->cameraAngle;
        cameraDistanceDefault = config->cameraDistance;
    }
    Clear();
}

void CameraZoom::Clear() {
    _zoomPos = {};
    _lastMag = 0;
    _rotateTouch1 = false;
    _rotateTouch2 = false;
    _rotationPosX = kNoDrag;
    cleared = true;
    _overUI = false;
}

void CameraZoom::Announce() {
    if (const ScriptCall& call = ScriptCallSlot()) call(kUpdateCameraConfig);
}

// Applies the change in finger distance since the last call. With the initial limits both ranges
// are 6, so pitch moves one for one with distance: fingers going from 200 to 300 pixels apart give
// a diff of 1, which takes 0.13 off the distance and 0.13 off the pitch.
void CameraZoom::UpdateZoom(float mag) {
    GameConfig* config = Config();
    if (!config || !std::isfinite(mag)) return;
    const float diff = mag - _lastMag;
    const float distanceRange = static_cast<float>(maxDistance - minDistance);
    // Equal limits leave no distance to couple the pitch to.
    const float anglePerDistance =
        distanceRange != 0 ? static_cast<float>(maxAngle - minAngle) / distanceRange : 0.0f;
    const float angleStep = diff * distanceRate * anglePerDistance;
    const float newDistance = config->cameraDistance - distanceRate * diff;
    const float newAngle = config->cameraAngle - angleStep;
    float distance = 0;
    float pitch = 0;
    // Each direction is clamped only at the limit it moves towards: a distance of 11.05 less 0.13
    // would be 10.92 and is held at 11. A diff of 0 takes the other branch.
    if (diff > 0) {
        distance = std::max(newDistance, static_cast<float>(minDistance));
        pitch = std::max(newAngle, static_cast<float>(minAngle));
    } else {
        distance = std::min(newDistance, static_cast<float>(maxDistance));
        pitch = std::min(newAngle, static_cast<float>(maxAngle));
    }
    // Moved on even if the result is rejected below, so that the next call measures from this
    // position.
    _lastMag = mag;
    // std::max and std::min return a NaN first argument unchanged, so the clamping above does not
    // remove it.
    if (!std::isfinite(distance) || !std::isfinite(pitch)) return;
    config->cameraDistance = distance;
    config->cameraAngle = pitch;
    // Called after the configuration is written, so a script that reads it during the call sees
    // the new values.
    Announce();
    StoreSetting(CAMERQ_ZOOM_ANGLE, pitch);
    StoreSetting(CAMERQ_ZOOM_DISTANCE, distance);
}

void CameraZoom::UpdateRotation(float newX) {
    GameConfig* config = Config();
    if (!config || !std::isfinite(newX)) return;
    // An exact comparison is sound because the sentinel is assigned and not computed.
    if (_rotationPosX == kNoDrag) {
        _rotationPosX = newX;
        return;
    }
    // A drag from x 300 to x 350 at the initial rate of 0.2 adds 10 to the yaw. The yaw is neither
    // clamped nor wrapped.
    const float yaw = config->cameraLensRotation + (newX - _rotationPosX) * rotationRate;
    _rotationPosX = newX;
    if (!std::isfinite(yaw)) return;
    config->cameraLensRotation = yaw;
    Announce();
    StoreSetting(CAMERQ_ZOOM_ANGLE_Y, yaw);
}

void CameraZoom::ResetDefault() {
    GameConfig* config = Config();
    if (!config) return;
    config->cameraLensRotation = ameraLensRotationDefault;
    config->cameraAngle = cameraAngleDefault;
    config->cameraDistance = cameraDistanceDefault;
    StoreSetting(CAMERQ_ZOOM_ANGLE, cameraAngleDefault);
    StoreSetting(CAMERQ_ZOOM_DISTANCE, cameraDistanceDefault);
    StoreSetting(CAMERQ_ZOOM_ANGLE_Y, ameraLensRotationDefault);
}

void CameraZoom::Update() { ReadGestures(); }

void CameraZoom::ReadGestures() {
    const std::vector<UIDeviceTouch>& touches = UIInputDevice::touches();
    // These pointers refer to the device's own list, so they are kept for this call only.
    std::vector<const UIDeviceTouch*> down;
    for (const UIDeviceTouch& touch : touches)
        if (touch.phase != UITouchPhase::Ended && touch.phase != UITouchPhase::Cancelled) down.push_back(&touch);
    if (down.empty()) {
        // The flag limits the reset to the first frame without fingers.
        if (!cleared) Clear();
        return;
    }
    cleared = false;
    if (down.size() >= 2) {
        // A finger that began this frame restarts the pinch even if two were down before.
        // Otherwise replacing one finger would count the jump between the old and new spacing as
        // zoom.
        const bool starting = !_rotateTouch2 || down[0]->phase == UITouchPhase::Began || down[1]->phase == UITouchPhase::Began;
        const float mag = citadel::engine::Vector2::Distance(down[0]->position, down[1]->position) / kPinchPixelsPerUnit;
        _rotateTouch1 = false;
        _rotateTouch2 = true;
        // Forgets the drag position, so the finger left after the pinch does not turn the yaw by
        // the distance it moved meanwhile.
        _rotationPosX = kNoDrag;
        point1 = {down[0]->position.x, down[0]->position.y, 0};
        point2 = {down[1]->position.x, down[1]->position.y, 0};
        if (starting)
            _lastMag = mag;
        else
            UpdateZoom(mag);
        return;
    }
    // One finger: a drag turns the yaw; lifting the second finger of a pinch
    // starts a new drag.
    if (_rotateTouch2 || down[0]->phase == UITouchPhase::Began) _rotationPosX = kNoDrag;
    _rotateTouch2 = false;
    _rotateTouch1 = true;
    UpdateRotation(down[0]->position.x);
}

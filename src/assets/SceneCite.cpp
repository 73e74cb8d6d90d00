/*
 * Finds the main camera and the UI root of the first scene, keeps them across scene loads, and
 * offers switches that scripts turn on and off around full-screen UI. Init fills one shared set of
 * handles, which the accessors and the other operations read. The ambient light loan and the touch
 * lock are counted, so nested users can overlap, while the camera masks have a single saved value.
 * Zoom calls are passed on to whatever functions were registered with SetCameraZoom.
 */
#include "assets/SceneCite.h"

#include "diagnostics/Logger.h"
#include "platform/bundle/Asset.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/PostEffectLayer.h"
#include "platform/engine/SceneLighting.h"
#include "platform/engine/Screen.h"
#include "platform/ui/UIInputHandler.h"

namespace GameFramework {

using citadel::engine::GameObject;
using citadel::engine::Handle;
using citadel::engine::Object;
using citadel::engine::SceneLighting;
using citadel::uikit::UIInputHandler;

namespace {

constexpr citadel::engine::Color kUiLight{0.6734f, 0.7033f, 0.8867f, 1.0f};

struct Anchors {
    Handle<citadel::engine::Camera> mainCamera;
    Handle<citadel::engine::Camera> uiCamera;
    Handle<citadel::engine::Transform> uiRoot;
    Handle<UIInputHandler> eventSystem;
    SceneCite::CameraZoom zoom;
};

// A function-local static, so the handles are built on first use and not during static
// initialisation.
Anchors& State() {
    static Anchors anchors;
    return anchors;
}

// Two colours are the same light when their components differ by less than
// 1e-5 in all (the sum of the squared differences below 1e-10).
bool SameLight(citadel::engine::Color a, citadel::engine::Color b) {
    // For example, a difference of 4e-6 in each of the four components sums to 6.4e-11 and counts
    // as the same light.
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

void NoZoom(const std::string& call) { Logger::Log("SceneCite.{0}: no camera zoom service is registered", call); }

}  // namespace

std::int32_t SceneCite::uiCameraMask = 0;
std::int32_t SceneCite::mainMask = 0;
citadel::engine::Color SceneCite::uiLight = kUiLight;
citadel::engine::Color SceneCite::sceneLight{0, 0, 0, 0};
// Loans outstanding: the light is lent when this leaves 0 and given back when it returns to 0.
std::int32_t SceneCite::_ambientLightCount = 0;
std::int32_t SceneCite::_disableTimes = 0;

citadel::engine::Camera* SceneCite::mainCamera() { return State().mainCamera.Get(); }
citadel::engine::Camera* SceneCite::uiCamera2D() { return State().uiCamera.Get(); }
citadel::engine::Transform* SceneCite::uiLayer2D() { return State().uiRoot.Get(); }

// The handler is looked up again for as long as none has been found, and Init forgets it because
// the UI camera may have changed.
UIInputHandler* SceneCite::_eventSystem() {
    Anchors& s = State();
    if (!s.eventSystem) s.eventSystem = UIInputHandler::On(s.uiCamera.Get());
    return s.eventSystem.Get();
}

void SceneCite::Init() {
    Anchors& s = State();
    s.eventSystem = nullptr;
    s.mainCamera = Camera::Main();
    if (s.mainCamera)
        Object::KeepAcrossLoads(s.mainCamera.Get());
    else
        Logger::LogError("SceneCite.Init: no camera is tagged \"{0}\"", Camera::kMainTag);
    GameObject* root = GameObject::Find("UIRootPrefab");
    s.uiRoot = root ? root->transform() : nullptr;
    // Emptied before the early return, so a restart without the UI root does not keep the previous
    // run's camera.
    s.uiCamera = nullptr;
    if (!root) {
        Logger::LogError("SceneCite.Init: the scene has no \"UIRootPrefab\"");
        return;
    }
    Object::KeepAcrossLoads(root);
    citadel::engine::Transform* child = root->transform()->Find("Camera");
    s.uiCamera = child ? child->gameObject()->GetComponent<Camera>() : nullptr;
    if (!s.uiCamera) {
        Logger::LogError("SceneCite.Init: \"UIRootPrefab\" has no camera on its \"Camera\" child");
        return;
    }
    // Both cameras then draw to the same part of the screen. Without a main camera the UI camera
    // keeps its own viewport.
    if (s.mainCamera) s.uiCamera->SetViewport(s.mainCamera->viewport());
}

citadel::engine::Vector2 SceneCite::GetScreenWH() {
    return {static_cast<float>(citadel::engine::Screen::width()), static_cast<float>(citadel::engine::Screen::height())};
}

void SceneCite::InitPostProcess(Camera* camera, std::shared_ptr<const citadel::bundle::Asset> postResource,
                                int layer) {
    using citadel::engine::LayerMask;
    using citadel::engine::PostEffectLayer;
    if (!camera || camera->gameObject()->GetComponent<PostEffectLayer>()) return;
    auto* post = camera->gameObject()->AddComponent<PostEffectLayer>();
    if (!post) return;
    // The name is read in its own statement because the next call moves the pointer away, and the
    // order in which arguments are evaluated is not fixed.
    const std::string resourcesName = postResource ? postResource->name() : std::string();
    post->Init(std::move(postResource), resourcesName);
    post->SetTrigger(camera->transform());
    post->SetVolumeMask(LayerMask::Bit(layer != 0 ? layer : LayerMask::LayerIndex("Camera")));
    camera->SetHdr(true);
}

// Each camera has one saved mask, not a stack, so calls must alternate with RevertCamera. A mask
// of 0 makes a camera draw no layer.
void SceneCite::ClearCamera() {
    if (Camera* ui = uiCamera2D()) {
        uiCameraMask = ui->cullMask();
        ui->SetCullMask(0);
    }
    if (Camera* main = mainCamera()) {
        mainMask = main->cullMask();
        main->SetCullMask(0);
    }
}

// Needs an earlier ClearCamera: until one has run, the saved masks are 0.
void SceneCite::RevertCamera() {
    if (Camera* ui = uiCamera2D()) ui->SetCullMask(uiCameraMask);
    if (Camera* main = mainCamera()) main->SetCullMask(mainMask);
}

// With two panels open the count goes 0, 1, 2 and only the first call saves the scene's light.
// Saving on the second would store the UI light as the scene's own.
void SceneCite::ChangeAmbientLight() {
    if (_ambientLightCount++ != 0) return;
    sceneLight = SceneLighting::ambientLight();
    SceneLighting::SetAmbientLight(uiLight);
}

// Closing two panels takes the count from 2 to 1, which changes nothing, then to 0, which restores
// the light. A surplus call is brought back from -1 to 0, so the next loan still starts properly.
void SceneCite::ReverAmbientLight() {
    if (--_ambientLightCount > 0) return;
    _ambientLightCount = 0;
    // A scene that set its own light meanwhile keeps it.
    if (SameLight(SceneLighting::ambientLight(), uiLight)) SceneLighting::SetAmbientLight(sceneLight);
}

// For a scene that sets its own light during a loan: that light becomes the one to restore, and
// the UI light is lent again. If the UI light is still in place there is nothing new to save.
void SceneCite::UpdateSceneAmbientLight() {
    if (_ambientLightCount <= 0 || SameLight(SceneLighting::ambientLight(), uiLight)) return;
    sceneLight = SceneLighting::ambientLight();
    SceneLighting::SetAmbientLight(uiLight);
}

bool SceneCite::disableTouch() { return _disableTimes > 0; }

// Each true needs its own false before touch returns. A surplus false stays at 0, so the next true
// still locks.
void SceneCite::SetDisableTouch(bool disable) {
    _disableTimes = disable ? _disableTimes + 1 : std::max(_disableTimes - 1, 0);
    _AlignInputHandler();
}

void SceneCite::ResetDisableTouch() { _disableTimes = 0; }

// Without a handler only the count changes; a later SetDisableTouch applies it once a handler can
// be found.
void SceneCite::_AlignInputHandler() {
    UIInputHandler* handler = _eventSystem();
    if (!handler) return;
    const bool wantEnabled = !disableTouch();
    if (handler->enabled() != wantEnabled) handler->SetEnabled(wantEnabled);
}

void SceneCite::EnableCameraOpreate(bool val) {
    if (State().zoom.enableOperate)
        State().zoom.enableOperate(val);
    else
        NoZoom(std::string("EnableCameraOpreate(") + citadel::engine::BoolText(val) + ")");
}

void SceneCite::SetJesture(bool val) {
    if (State().zoom.setGesture)
        State().zoom.setGesture(val);
    else
        NoZoom(std::string("SetJesture(") + citadel::engine::BoolText(val) + ")");
}

void SceneCite::CameraResetDefault() {
    if (State().zoom.resetDefault)
        State().zoom.resetDefault();
    else
        NoZoom("CameraResetDefault()");
}

// Replaces all three operations together, so a default CameraZoom unregisters the service.
void SceneCite::SetCameraZoom(CameraZoom zoom) { State().zoom = std::move(zoom); }

// Resets only the values kept here. The engine's ambient light, the cameras' masks and the input
// handler stay as they are, so end loans and locks first if those should be restored.
void SceneCite::Reset() {
    State() = Anchors{};
    uiCameraMask = 0;
    mainMask = 0;
    uiLight = kUiLight;
    sceneLight = {0, 0, 0, 0};
    _ambientLightCount = 0;
    _disableTimes = 0;
}

}  // namespace GameFramework

/*
 * Draws a camera into a pooled render target and shows the result in a UI texture widget, at a
 * rate the component sets itself. Start disables the camera's own rendering and launches a task;
 * Update counts frames, first triggers Initialise and later raises _needRender, and the task
 * answers each request with one draw at the end of the frame. Initialise sizes the widget, obtains
 * the target and sets up post effects once, so the static settings it reads must be in place
 * beforehand. OnDestroy gives the target back, and disabling the component stops the task.
 */
#include "characters/HeroAnimationCamera.h"

#include <cmath>
#include <utility>

#include "platform/bundle/Asset.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/PostEffectLayer.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

using citadel::engine::RenderTarget;
using citadel::engine::RenderTargetPool;
using citadel::engine::TargetFormat;
using citadel::uikit::UITexture;

bool HeroAnimationCamera::useLightRenderPath = false;
int HeroAnimationCamera::antiAliasing = 1;
int HeroAnimationCamera::filterMode = 1;
int HeroAnimationCamera::depth = 24;
// Scales the render target, while uiTextureScale scales the widget; both start from the widget's
// size before it is changed.
float HeroAnimationCamera::textureScale = 1.5f;
float HeroAnimationCamera::uiTextureScale = 1.0f;
HeroAnimationCamera::Vector3 HeroAnimationCamera::AutoPostion{1, 1, 1};
int HeroAnimationCamera::antialiasingLevel = 0;
float HeroAnimationCamera::fieldOfViewScale = 1.0f;
// The placement slot handed out last, shared by all components; stackIndex counts the placed
// components that have not been destroyed yet.
int HeroAnimationCamera::index = 0;
int HeroAnimationCamera::stackIndex = 0;
TargetFormat HeroAnimationCamera::renderTextureFormat = TargetFormat::Rgba8;
std::shared_ptr<citadel::bundle::Asset> HeroAnimationCamera::_postResource;
float HeroAnimationCamera::frameSpeed = 1.0f;
bool HeroAnimationCamera::HDR = false;

namespace {

// Truncation toward zero, as the widget and texture sizes are counted.
int Whole(float v) { return std::isfinite(v) ? static_cast<int>(std::trunc(v)) : 0; }

citadel::engine::TextureFilter FilterOf(int mode) {
    using citadel::engine::TextureFilter;
    if (mode <= 0) return TextureFilter::Point;
    return mode == 1 ? TextureFilter::Bilinear : TextureFilter::Trilinear;
}

}  // namespace

// Has to run before a component initialises: SetUpPostProcessing turns HDR off when it finds no
// resource, and Initialise does not call it a second time.
void HeroAnimationCamera::InitPostResources(std::shared_ptr<citadel::bundle::Asset> postResource) {
    _postResource = std::move(postResource);
}

void HeroAnimationCamera::SetRoleOffsetPos(Transform* trs, float x, float y, float z) {
    if (!Object::IsAlive(trs)) return;
    // try_emplace keeps the position stored at the first call, so offsets replace each other and
    // do not add up. A base height of 1 with an offset of 0.5 gives 1.5 however often it is
    // applied.
    const auto [it, first] = _rolePosDic.try_emplace(trs->instanceId(), trs->localPosition());
    (void)first;
    trs->SetLocalPosition(it->second + Vector3(x, y, z));
}

HeroAnimationCamera::Camera* HeroAnimationCamera::FindCamera() {
    if (!heroCamera.Get()) heroCamera = gameObject()->GetComponentInChildren<Camera>(true);
    return heroCamera.Get();
}

void HeroAnimationCamera::Start() {
    if (Camera* camera = FindCamera()) camera->SetEnabled(false);
    // The class-wide switch can only take HDR away from a component, not grant it.
    useHDR = useHDR && HDR;
    _needRender = false;
    // Set before the task starts; until then OnEnable leaves the start of the task to this method.
    _started = true;
    StartRenderTask();
}

void HeroAnimationCamera::OnEnable() {
    if (_started) StartRenderTask();
}

void HeroAnimationCamera::OnDisable() { StopRenderTask(); }

void HeroAnimationCamera::StartRenderTask() {
    // Start and OnEnable can both get here. A second loop would overwrite the stored id, and
    // StopRenderTask could then no longer stop the first one.
    if (_renderTask && citadel::engine::Tasks::IsRunning(_renderTask)) return;
    _renderTask = citadel::engine::Tasks::Start(RenderAtFrameEnds(), this);
}

void HeroAnimationCamera::StopRenderTask() {
    citadel::engine::Tasks::Stop(_renderTask);
    _renderTask = 0;
}

// The loop has no exit of its own and ends only when StopRenderTask stops it. Requests raised
// before the frame ends collapse into one flag, hence one draw.
citadel::engine::Task HeroAnimationCamera::RenderAtFrameEnds() {
    for (;;) {
        co_await citadel::engine::WaitForEndOfFrame{};
        if (!_needRender) continue;
        _needRender = false;
        if (Camera* camera = heroCamera.Get()) camera->Render();
    }
}

void HeroAnimationCamera::Orbit(float dt) {
    // The frame in which the time runs out still makes its turn below; from the next one Update no
    // longer calls this method.
    rotateTime -= dt;
    if (rotateTime <= 0) isShowSkyBox = false;
    // Without a centre there is nothing to orbit; the countdown still runs.
    const Transform* centre = PointTransform.Get();
    if (!centre) return;
    const citadel::engine::Quaternion turn = citadel::engine::Quaternion::AngleAxis(speed * dt, Vector3::up());
    Transform* self = transform();
    const Vector3 pivot = centre->position();
    // Turning the offset from the pivot keeps the distance to it, and applying the same turn to
    // the rotation keeps the centre at the same place in the view.
    self->SetPosition(pivot + turn * (self->position() - pivot));
    self->SetRotation(turn * self->rotation());
}

void HeroAnimationCamera::Update() {
    if (isShowSkyBox) Orbit(citadel::engine::Time::deltaTime());
    _frameCount += frameSpeed;
    if (_frameCount < renderRate) return;
    // Subtracting the period instead of zeroing the count keeps the remainder. With frameSpeed 2
    // and renderRate 3 the count runs 2, 4 (fires, leaves 1), 3 (fires, leaves 0), so two updates
    // in three fire.
    _frameCount -= renderRate;
    if (!_isInit)
        Initialise();
    else
        _needRender = true;
}

void HeroAnimationCamera::Initialise() {
    Camera* camera = FindCamera();
    // _isInit is still false here, so a camera that appears later is picked up at the next period.
    if (!camera) return;
    // Set before the rest so the setup is not repeated; a second pass would multiply the field of
    // view again, turning 40 at a scale of 1.5 into 60 and then 90.
    _isInit = true;
    camera->SetEnabled(false);
    if (!texture.Get()) {
        if (Transform* parent = transform()->parent()) texture = parent->gameObject()->GetComponent<UITexture>();
    }
    UITexture* widget = texture.Get();
    if (!widget) return;
    camera->SetFieldOfView(camera->fieldOfView() * fieldOfViewScale);
    if (autoCameraPos && !_isAdd) PlaceCamera(*camera);
    camera->SetClearMode(isShowSkyBox ? citadel::engine::ClearMode::Sky : citadel::engine::ClearMode::SolidColor);
    if (useLightRenderPath) camera->SetLightingPath(citadel::engine::LightingPath::Deferred);
    MakeTarget(*camera, *widget);
    SetUpPostProcessing(*camera);
}

// Spreads the placed cameras along AutoPostion so that they stand apart from each other. The slot
// runs from 1 to kPlacements and then starts again at 1. With AutoPostion at (1, 1, 1), slot 1
// lies at about 11.38 on each axis and slot 2 at about 22.76.
void HeroAnimationCamera::PlaceCamera(Camera& camera) {
    index = index % kPlacements + 1;
    ++stackIndex;
    _isAdd = true;
    const float slot = static_cast<float>(index);
    camera.transform()->SetPosition(AutoPostion * slot * 4096.0f / 360.0f);
}

void HeroAnimationCamera::MakeTarget(Camera& camera, UITexture& widget) {
    // Both sizes are read before the widget is resized, since the target is computed from the
    // original ones.
    const float w = static_cast<float>(widget.width());
    const float h = static_cast<float>(widget.height());
    widget.SetWidth(texScale * Whole(uiTextureScale * w));
    widget.SetHeight(texScale * Whole(uiTextureScale * h));
    // The fraction is dropped before texScale is applied: a width of 101 at 1.5 is 151.5, counted
    // as 151, and a texScale of 2 makes it 302, not 303.
    _texture_width = texScale * Whole(textureScale * w);
    _texture_height = texScale * Whole(textureScale * h);
    // A target assigned elsewhere is kept. _pooledTarget then stays empty, so OnDestroy does not
    // release a target this component did not obtain.
    if (camera.target()) return;
    // A widget without area shows nothing: no target to draw into.
    if (_texture_width < 1 || _texture_height < 1 || _texture_width > RenderTarget::kMaxSide ||
        _texture_height > RenderTarget::kMaxSide)
        return;
    _pooledTarget = RenderTargetPool::Get(_texture_width, _texture_height, depth, renderTextureFormat);
    // Reads the current sampling and writes it back changed, so the settings not named here are
    // preserved.
    citadel::engine::TargetSampling sampling = _pooledTarget->sampling();
    sampling.mipMaps = false;
    sampling.filter = FilterOf(filterMode);
    _pooledTarget->SetSampling(sampling);
    widget.SetMainTexture(_pooledTarget);
    camera.SetTarget(_pooledTarget);
    camera.SetPixelArea({0, 0, static_cast<float>(_texture_width), static_cast<float>(_texture_height)});
}

void HeroAnimationCamera::SetUpPostProcessing(Camera& camera) {
    using citadel::engine::PostEffectLayer;
    if (!_postResource || !useHDR) {
        camera.SetHdr(false);
        return;
    }
    // An existing layer is left as it is, and so is the camera's HDR state.
    if (gameObject()->GetComponent<PostEffectLayer>()) return;
    auto* post = gameObject()->AddComponent<PostEffectLayer>();
    if (!post) return;
    const std::string name = _postResource->name();
    post->Init(_postResource, name);
    post->SetTrigger(transform());
    post->SetVolumeMask(citadel::engine::LayerMask::Bit(citadel::engine::LayerMask::LayerIndex("UI")));
    citadel::engine::FinalPassSettings finalPass;
    // The number is cast without a range check, so antialiasingLevel must match a value of
    // EdgeSmoothing.
    finalPass.smoothing = static_cast<citadel::engine::EdgeSmoothing>(antialiasingLevel);
    finalPass.fastMode = true;
    finalPass.keepAlpha = true;
    finalPass.stopInvalidNumbers = true;
    finalPass.blitToCameraTarget = true;
    post->SetFinalPass(finalPass);
    camera.SetHdr(true);
}

void HeroAnimationCamera::OnDestroy() {
    if (_isAdd) {
        _isAdd = false;
        // When the last placed camera goes, the numbering starts over, so the next one gets slot 1
        // again.
        if (--stackIndex <= 0) {
            stackIndex = 0;
            index = 0;
        }
    }
    // Stopped first, so the task cannot draw into a target that is being handed back.
    StopRenderTask();
    if (_pooledTarget) {
        Camera* camera = heroCamera.Get();
        // Detached only if it still uses this target, and before the release, because the pool may
        // hand the target to another user.
        if (camera && camera->target() == _pooledTarget) camera->SetTarget(nullptr);
        RenderTargetPool::Release(_pooledTarget);
        _pooledTarget.reset();
    }
    if (UITexture* widget = texture.Get()) widget->SetMainTexture(nullptr);
    if (_renderTexture) {
        Object::Destroy(_renderTexture.get());
        _renderTexture.reset();
    }
}

// Copies the settings but no running state. The clone therefore goes through its own Start and
// Initialise, and the original's pooled target, task and placement slot are not released twice.
std::shared_ptr<citadel::engine::Component> HeroAnimationCamera::CopyForClone() const {
    auto copy = std::make_shared<HeroAnimationCamera>();
    copy->heroCamera = heroCamera;
    copy->texture = texture;
    copy->autoCameraPos = autoCameraPos;
    copy->isShowSkyBox = isShowSkyBox;
    copy->PointTransform = PointTransform;
    copy->rotateTime = rotateTime;
    copy->speed = speed;
    copy->useHDR = useHDR;
    copy->texScale = texScale;
    copy->renderRate = renderRate;
    return copy;
}

// A 3D character shown inside a UI screen: the showcase's own camera draws
// the character into an off-screen target that the texture widget on the
// component's parent displays.
//
// Each showcase that places its camera automatically takes the next slot of
// a class-wide counter (1 to 2000, cycling) and moves its camera to
// AutoPostion x slot x 4096 / 360, so showcases stand far apart and never
// see each other's characters; the counter restarts once the last live
// showcase is gone. The camera stays disabled and draws at the end of the
// frame whenever the frame accumulator passes renderRate. With the sky box
// on, the component's object orbits PointTransform for rotateTime seconds.
//
// The showcase releases only the pooled target it took itself; a target a
// script gave the camera stays the script's. A widget without area gets no
// target (nothing is drawn). Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/RenderTarget.h"
#include "platform/engine/Task.h"
#include "platform/engine/Vector.h"
#include "platform/ui/UITexture.h"

namespace citadel::bundle {
class Asset;
}

class HeroAnimationCamera : public citadel::engine::Component {
public:
    using Camera = citadel::engine::Camera;
    using Transform = citadel::engine::Transform;
    using Vector3 = citadel::engine::Vector3;

    static constexpr int kPlacements = 2000;

    static bool useLightRenderPath;
    static int antiAliasing;
    static int filterMode;
    static int depth;
    static float textureScale;
    static float uiTextureScale;
    static Vector3 AutoPostion;
    static int antialiasingLevel;
    static float fieldOfViewScale;
    static int index;
    static int stackIndex;
    static citadel::engine::TargetFormat renderTextureFormat;
    static std::shared_ptr<citadel::bundle::Asset> _postResource;
    static float frameSpeed;
    static bool HDR;

    citadel::engine::Handle<Camera> heroCamera;
    citadel::engine::Handle<citadel::uikit::UITexture> texture;
    bool autoCameraPos = true;
    bool isShowSkyBox = false;
    citadel::engine::Handle<Transform> PointTransform;
    float rotateTime = 3;
    float speed = 25;
    std::shared_ptr<citadel::engine::RenderTarget> _renderTexture;
    bool useHDR = true;
    int texScale = 1;
    float renderRate = 0.9f;
    std::map<citadel::engine::InstanceId, Vector3> _rolePosDic;

    // Post-processing resources for every showcase initialised afterwards.
    static void InitPostResources(std::shared_ptr<citadel::bundle::Asset> postResource);
    // Local position = the position `trs` had when first seen + (x, y, z).
    void SetRoleOffsetPos(Transform* trs, float x, float y, float z);

    int texture_width() const { return _texture_width; }
    int texture_height() const { return _texture_height; }
    bool isAdd() const { return _isAdd; }
    bool isInit() const { return _isInit; }
    bool needRender() const { return _needRender; }
    float frameCount() const { return _frameCount; }

    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    Camera* FindCamera();
    void Orbit(float dt);
    void Initialise();
    void PlaceCamera(Camera& camera);
    void MakeTarget(Camera& camera, citadel::uikit::UITexture& widget);
    void SetUpPostProcessing(Camera& camera);
    void StartRenderTask();
    void StopRenderTask();
    citadel::engine::Task RenderAtFrameEnds();

    int _texture_width = 512;
    int _texture_height = 512;
    bool _isAdd = false;
    float _frameCount = 0;
    bool _isInit = false;
    bool _needRender = false;
    bool _started = false;
    citadel::engine::TaskId _renderTask = 0;
    // The pooled target this showcase took for its camera, if any.
    std::shared_ptr<citadel::engine::RenderTarget> _pooledTarget;
};

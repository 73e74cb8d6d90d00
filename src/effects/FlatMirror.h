// A flat reflecting surface (water, polished floors). Each time a camera is
// about to draw the surface, the scene mirrored in the surface's plane, as
// `mirrorCamera` sees it, is drawn into a square texture through a hidden
// reflection camera, and the surface's materials get that texture
// ("_ReflectionTex") and the matrix that maps their vertices to it
// ("_ProjMatrix").
//
// The reflection camera's projection has its near plane replaced by the
// mirror plane (an oblique near plane), so nothing behind the mirror shows
// in the reflection.
//
// Global render state changed for the reflection pass (per-pixel light
// count, inverted culling, the "inside a reflection" flag that blocks
// recursion, the reflection camera's placement) is held by a scope that
// restores it on every path out, an exception included. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/DrawListener.h"
#include "platform/engine/Material.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/RenderTarget.h"
#include "platform/engine/Vector.h"

namespace citadel::effects {

class FlatMirror final : public engine::Component, public engine::DrawListener {
public:
    // The layer never drawn into a reflection (the mirrors' own layer).
    static constexpr int kUnreflectedLayer = 4;

    bool m_DisablePixelLights = true;
    int m_TextureSize = 256;
    float m_ClipPlaneOffset = 0.07f;
    std::int32_t m_ReflectLayers = -1;
    engine::Handle<engine::Camera> mirrorCamera;

    // Whether a reflection is being drawn right now (any mirror).
    static bool s_InsideRendering();

    const std::shared_ptr<engine::RenderTarget>& m_ReflectionTexture() const { return _texture; }
    int m_OldReflectionTextureSize() const { return _oldTextureSize; }
    // The reflection camera made for the viewing camera `viewer`; nullptr
    // when none was made.
    engine::Camera* ReflectionCameraFor(const engine::Camera& viewer) const;
    std::size_t reflectionCameraCount() const { return _reflectionCameras.size(); }

    // The reflection in the plane (n, d), points p with dot(n, p) + d = 0:
    // I - 2 n nT with translation -2 d n.
    static engine::Matrix4x4 CalculateReflectionMatrix(engine::Vector4 plane);
    // The plane through `pos` + `normal` × `clipPlaneOffset` with `normal`,
    // in the space `view` maps to; the normal is zero when it shrinks to
    // 1e-5 or less there.
    static engine::Vector4 CameraSpacePlane(const engine::Matrix4x4& view, engine::Vector3 pos,
                                            engine::Vector3 normal, float clipPlaneOffset);
    // `projection` with its near plane replaced by `clipPlane` (view
    // space). A plane that cannot bound the frustum (zero, or one whose
    // scale would divide by zero) is refused: nullopt.
    static std::optional<engine::Matrix4x4> CalculateObliqueMatrix(const engine::Matrix4x4& projection,
                                                                   engine::Vector4 clipPlane);

    std::shared_ptr<engine::Component> CopyForClone() const override;
    void RemapReferences(const engine::CloneMap& map) override;

protected:
    void OnDisable() override;
    void OnBeforeDrawn(engine::Camera& camera) override;

private:
    bool CanReflect() const;
    void CreateMirrorObjects(engine::Camera& viewer);
    engine::Camera& ReflectionCamera(engine::Camera& viewer);
    void RenderReflection(engine::Camera& source, engine::Camera& reflection);
    void FeedMaterials(const engine::Camera& source);
    const std::vector<std::shared_ptr<engine::Material>>& Materials();
    void DestroyMirrorObjects();

    std::map<engine::InstanceId, engine::Handle<engine::Camera>> _reflectionCameras;
    std::shared_ptr<engine::RenderTarget> _texture;
    int _oldTextureSize = 0;
    std::vector<std::shared_ptr<engine::Material>> _materials;
    bool _materialsFetched = false;
};

}  // namespace citadel::effects

// Projectors: a material thrown onto whatever lies in a frustum (shadow
// blobs, decals), drawn in every camera pass whose layers include the
// projector's object. Headless, each such draw is a Projector command
// (Drawing.h) with a copy of the material and the layers ignored.
//
// The frustum is the projector's own: from its object, looking along its
// forward axis, perspective with a vertical field of view or orthographic
// with a half height. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Material.h"
#include "platform/engine/Matrix4x4.h"

namespace citadel::engine {

class Camera;

class Projector final : public Component {
public:
    // Perspective until set.
    bool orthographic() const { return _s.orthographic; }
    void SetOrthographic(bool on) { _s.orthographic = on; }
    // Degrees; 60 until set. Values outside (0, 180) are refused (kept).
    float fieldOfView() const { return _s.fieldOfView; }
    void SetFieldOfView(float degrees);
    // Half the height of an orthographic frustum; 2 until set.
    float orthoHalfHeight() const { return _s.orthoHalfHeight; }
    void SetOrthoHalfHeight(float halfHeight) { _s.orthoHalfHeight = halfHeight; }
    // Width over height; 1 until set.
    float aspect() const { return _s.aspect; }
    void SetAspect(float aspect) { _s.aspect = aspect; }
    // 0.1 and 100 until set.
    float nearPlane() const { return _s.nearPlane; }
    void SetNearPlane(float distance) { _s.nearPlane = distance; }
    float farPlane() const { return _s.farPlane; }
    void SetFarPlane(float distance) { _s.farPlane = distance; }
    // Layers the projection does not fall on; none (0) until set.
    std::int32_t ignoreLayers() const { return _s.ignoreLayers; }
    void SetIgnoreLayers(std::int32_t mask) { _s.ignoreLayers = mask; }
    // nullptr: nothing is drawn.
    const std::shared_ptr<Material>& material() const { return _s.material; }
    void SetMaterial(std::shared_ptr<Material> material) { _s.material = std::move(material); }

    Matrix4x4 ViewMatrix() const;
    Matrix4x4 ProjectionMatrix() const;

    // Draws (records) every enabled projector `camera` sees; called in its pass.
    static void DrawAllFor(const Camera& camera);
    // Every enabled projector on an active object.
    static std::vector<Projector*> AllEnabled();

    std::shared_ptr<Component> CopyForClone() const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Settings {
        bool orthographic = false;
        float fieldOfView = 60.0f;
        float orthoHalfHeight = 2.0f;
        float aspect = 1.0f;
        float nearPlane = 0.1f;
        float farPlane = 100.0f;
        std::int32_t ignoreLayers = 0;
        std::shared_ptr<Material> material;
    };
    Settings _s;
};

}  // namespace citadel::engine

// Small animations placed on templates:
//   AniTranPosY        bobs its object up and down around its start height
//                      (IsUp true means it is moving down, as the content
//                      reads it);
//   BottleSet          feeds `progress` into "_GrowUp" of the material its
//                      texture widget's draw call renders with;
//   AboutVFXGhostItem  one ghost image of a trail effect (a plain record).
// Main thread only.
#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Material.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Vector.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIDrawCall.h"
#include "platform/ui/UITexture.h"

namespace citadel::effects {

class AniTranPosY final : public engine::Component {
public:
    float Distance = 0.5f;
    float RandValue = 0.1f;
    float Freq = 1.0f;
    engine::Vector3 chuShiPos;
    float zuiDaPosY = 0.0f;
    float zuiXiaoPosY = 0.0f;
    bool IsUp = false;

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Start() override;
    void Update() override;
};

class BottleSet final : public engine::Component {
public:
    float progress = 0.0f;
    std::shared_ptr<engine::Material> curMat;

    uikit::UITexture* tex() const { return _tex.Get(); }
    // Sets "_GrowUp" on the material a draw call renders with.
    void OnRenderCallback(engine::Material* material) const;

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void HookDrawCall();
    engine::Handle<uikit::UITexture> _tex;
    std::weak_ptr<uikit::UIDrawCall> _hooked;
};

struct AboutVFXGhostItem {
    AboutVFXGhostItem(engine::MeshPtr mesh, engine::Matrix4x4 matrix, std::shared_ptr<engine::Material> mat)
        : Mesh(std::move(mesh)), Matrix(matrix), Mat(std::move(mat)) {}

    engine::MeshPtr Mesh;
    engine::Matrix4x4 Matrix;
    std::shared_ptr<engine::Material> Mat;
    float Age = 0.0f;
    float FadeLerp = 0.0f;
    float Alpha = 1.0f;
};

}  // namespace citadel::effects

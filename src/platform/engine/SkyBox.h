// Camera companions: a sky of the camera's own, drawn instead of the
// scene's when the camera clears to the sky, and the marker that lets
// lens flares show in a camera's picture. Main thread only.
#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Material.h"

namespace citadel::engine {

class SkyBox final : public Component {
public:
    // nullptr: the scene's sky.
    const std::shared_ptr<Material>& material() const { return _material; }
    void SetMaterial(std::shared_ptr<Material> material) { _material = std::move(material); }

    std::shared_ptr<Component> CopyForClone() const override {
        return CopyAs<SkyBox>([this](SkyBox& copy) { copy._material = _material; });
    }

private:
    std::shared_ptr<Material> _material;
};

class FlareLayer final : public Component {
public:
    std::shared_ptr<Component> CopyForClone() const override { return CopyAs<FlareLayer>([](FlareLayer&) {}); }
};

}  // namespace citadel::engine

// Post effects on a camera: each gets the camera's finished picture and
// writes the picture shown through its material.
//
//   SceneGray     greys the picture by grayScaleAmount (kept within 0..1
//                 every frame); without a material the picture passes
//                 through unchanged.
//   CameraEffect  one screen wave expanding from the start: runs for
//                 1 / waveSpeed seconds after being enabled, then switches
//                 itself off; off at once without a usable shader.
//   BloomEffect   bright parts blurred at (width >> downSample) ×
//                 (height >> downSample) and added back.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/DrawListener.h"
#include "platform/engine/Material.h"

namespace citadel::effects {

class SceneGray final : public engine::Component, public engine::ImageEffect {
public:
    float grayScaleAmount = 1.0f;
    std::shared_ptr<engine::Material> material;

    void OnImageDrawn(engine::RenderTarget& source, engine::RenderTarget* destination) override;
    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Update() override;
};

class CameraEffect final : public engine::Component, public engine::ImageEffect {
public:
    std::string shader;
    float distanceFactor = 60.0f;
    float timeFactor = -30.0f;
    float totalFactor = 8.0f;
    float waveWidth = 0.3f;
    float waveSpeed = 0.4f;
    float waveStartTime = 0.0f;

    const std::shared_ptr<engine::Material>& material() const { return _material; }
    void OnImageDrawn(engine::RenderTarget& source, engine::RenderTarget* destination) override;
    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void OnEnable() override;
    void Update() override;

private:
    std::shared_ptr<engine::Material> _material;
};

class BloomEffect final : public engine::Component, public engine::ImageEffect {
public:
    int downSample = 1;
    float samplerScale = 1.0f;
    engine::Color colorThreshold{0.5f, 0.5f, 0.5f, 1.0f};
    engine::Color bloomColor{1.0f, 1.0f, 1.0f, 1.0f};
    float bloomFactor = 0.5f;
    // The effect's shader; its material is made from it on first use when
    // the device runs it.
    std::string shader;

    engine::Material* material();
    void OnImageDrawn(engine::RenderTarget& source, engine::RenderTarget* destination) override;
    std::shared_ptr<engine::Component> CopyForClone() const override;

private:
    std::shared_ptr<engine::Material> _material;
};

}  // namespace citadel::effects

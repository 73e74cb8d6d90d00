/*
 * Draws three camera post effects, each by copying the source picture to the destination through a
 * material. Without a material each falls back to a plain copy, so the destination is still
 * written. The wave and bloom effects build their material from a shader name once and keep it,
 * whereas the grey effect uses one assigned from outside and shares it with its clones.
 */
#include "effects/CameraImageEffects.h"

#include <algorithm>

#include "platform/engine/Drawing.h"
#include "platform/engine/RenderTarget.h"
#include "platform/engine/Time.h"

namespace citadel::effects {

using engine::Draw;
using engine::RenderTarget;
using engine::RenderTargetPool;
using engine::Vector4;

namespace {

Vector4 ToVector(engine::Color c) { return {c.r, c.g, c.b, c.a}; }

// Null for an empty or unsupported shader; callers test for that before drawing.
std::shared_ptr<engine::Material> MaterialFor(const std::string& shader) {
    if (shader.empty() || !engine::ShaderCatalog::IsSupported(shader)) return nullptr;
    return std::make_shared<engine::Material>(shader);
}

}  // namespace

// ---- SceneGray ----

void SceneGray::Update() { grayScaleAmount = std::clamp(grayScaleAmount, 0.0f, 1.0f); }

void SceneGray::OnImageDrawn(RenderTarget& source, RenderTarget* destination) {
    if (!material) {
        Draw::Blit(&source, destination);
        return;
    }
    material->SetFloat("_grayScale", std::clamp(grayScaleAmount, 0.0f, 1.0f));
    Draw::Blit(&source, destination, material.get());
}

std::shared_ptr<engine::Component> SceneGray::CopyForClone() const {
    return CopyAs<SceneGray>([this](SceneGray& copy) {
        copy.grayScaleAmount = grayScaleAmount;
        copy.material = material;
    });
}

// ---- CameraEffect ----

void CameraEffect::OnEnable() {
    if (!_material) _material = MaterialFor(shader);
    if (!_material) {
        SetEnabled(false);
        return;
    }
    // These factors reach the material only here, so later changes to the fields wait for the next
    // enable; waveSpeed is read every frame.
    _material->SetFloat("_distanceFactor", distanceFactor);
    _material->SetFloat("_timeFactor", timeFactor);
    _material->SetFloat("_totalFactor", totalFactor);
    _material->SetFloat("_waveWidth", waveWidth);
    waveStartTime = engine::Time::time();
}

void CameraEffect::Update() {
    // With waveSpeed 0.4 the wave ends after 1 / 0.4 = 2.5 seconds, when _curWaveDis has reached
    // 1.
    if (engine::Time::time() - waveStartTime >= 1.0f / waveSpeed) SetEnabled(false);
}

void CameraEffect::OnImageDrawn(RenderTarget& source, RenderTarget* destination) {
    if (!_material) {
        Draw::Blit(&source, destination);
        return;
    }
    _material->SetFloat("_curWaveDis", (engine::Time::time() - waveStartTime) * waveSpeed);
    Draw::Blit(&source, destination, _material.get());
}

std::shared_ptr<engine::Component> CameraEffect::CopyForClone() const {
    return CopyAs<CameraEffect>([this](CameraEffect& copy) {
        copy.shader = shader;
        copy.distanceFactor = distanceFactor;
        copy.timeFactor = timeFactor;
        copy.totalFactor = totalFactor;
        copy.waveWidth = waveWidth;
        copy.waveSpeed = waveSpeed;
    });
}

// ---- BloomEffect ----

engine::Material* BloomEffect::material() {
    if (!_material) _material = MaterialFor(shader);
    return _material.get();
}

void BloomEffect::OnImageDrawn(RenderTarget& source, RenderTarget* destination) {
    engine::Material* m = material();
    if (!m) {
        Draw::Blit(&source, destination);
        return;
    }
    // The shift stays in 0..30 because shifting an int by its full width or more is undefined. The
    // size stays at least 1: 1920 >> 1 gives 960, but 1 >> 3 would give 0.
    const int shift = std::clamp(downSample, 0, 30);
    const int w = std::max(1, source.width() >> shift), h = std::max(1, source.height() >> shift);
    auto a = RenderTargetPool::Get(w, h, 0, source.format());
    auto b = RenderTargetPool::Get(w, h, 0, source.format());
    Draw::Blit(&source, a.get());
    m->SetVector("_colorThreshold", ToVector(colorThreshold));
    Draw::Blit(a.get(), b.get(), m, 0);
    m->SetVector("_offsets", {0.0f, samplerScale, 0.0f, 0.0f});
    // Pass 1 runs twice, offset along y and then x, swapping a and b so that no target is read and
    // written at once. The result ends in b.
    Draw::Blit(b.get(), a.get(), m, 1);
    m->SetVector("_offsets", {samplerScale, 0.0f, 0.0f, 0.0f});
    Draw::Blit(a.get(), b.get(), m, 1);
    m->SetTexture("_BlurTex", b);
    m->SetVector("_bloomColor", ToVector(bloomColor));
    m->SetFloat("_bloomFactor", bloomFactor);
    Draw::Blit(&source, destination, m, 2);
    // Released only after the last pass, which still samples b through _BlurTex.
    RenderTargetPool::Release(a);
    RenderTargetPool::Release(b);
}

std::shared_ptr<engine::Component> BloomEffect::CopyForClone() const {
    return CopyAs<BloomEffect>([this](BloomEffect& copy) {
        copy.downSample = downSample;
        copy.samplerScale = samplerScale;
        copy.colorThreshold = colorThreshold;
        copy.bloomColor = bloomColor;
        copy.bloomFactor = bloomFactor;
        copy.shader = shader;
    });
}

}  // namespace citadel::effects

/*
 * Paints fades over the finished frame from a coroutine. Fade starts Run and keeps its task id for
 * fading(); Run waits for the end of the frame before each DrawQuad, so the quad lands on top of
 * what the cameras drew. The timing lives in the coroutine's own parameters and locals, which is
 * why overlapping fades do not disturb each other.
 */
#include "effects/ScreenEffect.h"

#include <algorithm>

#include "platform/engine/Drawing.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Task.h"
#include "platform/engine/Time.h"

namespace Core {

using citadel::engine::Color;
using citadel::engine::Immediate;
using citadel::engine::Material;

namespace {

constexpr const char* kObjectName = "ScreenEffect";
constexpr int kCullOff = 0;
constexpr int kDepthTestAlways = 8;
constexpr int kBlendSrcAlpha = 5;
constexpr int kBlendOneMinusSrcAlpha = 10;

citadel::engine::Handle<ScreenEffect>& Instance() {
    static citadel::engine::Handle<ScreenEffect> instance;
    return instance;
}

Color WithAlpha(Color c, float alpha) {
    c.a = alpha;
    return c;
}

}  // namespace

ScreenEffect* ScreenEffect::instance() {
    // An empty handle, on first use or after the object was destroyed, leads to a new object.
    if (ScreenEffect* existing = Instance().Get()) return existing;
    citadel::engine::GameObject* go = citadel::engine::GameObject::Create(kObjectName);
    go->SetObjectFlags(citadel::engine::ObjectFlags::UnlistedUnsaved);
    ScreenEffect* effect = go->AddComponent<ScreenEffect>();
    Instance() = citadel::engine::Handle<ScreenEffect>(effect);
    return effect;
}

const std::shared_ptr<Material>& ScreenEffect::QuadMaterial() {
    static std::shared_ptr<Material> material;
    // The static pointer can outlive the engine's side of the material, so a destroyed one is
    // built again.
    if (!material || material->IsDestroyed()) {
        material = std::make_shared<Material>("Hidden/Screen Fade", "ScreenEffectQuad");
        material->SetInt("_SrcBlend", kBlendSrcAlpha);
        material->SetInt("_DstBlend", kBlendOneMinusSrcAlpha);
        material->SetInt("_Cull", kCullOff);
        material->SetInt("_ZWrite", 0);
        material->SetInt("_ZTest", kDepthTestAlways);
    }
    return material;
}

void ScreenEffect::DrawQuad(Color color) {
    citadel::engine::Draw::MaterialPass(*QuadMaterial(), 0);
    Immediate::PushMatrix();
    // Maps the screen to 0..1 on both axes, so the four corners below cover it whole; the push and
    // pop keep this from later drawing.
    Immediate::LoadOrtho();
    Immediate::Begin(citadel::engine::Primitive::Quads);
    Immediate::Color(color);
    Immediate::Vertex(0.0f, 0.0f, 0.0f);
    Immediate::Vertex(0.0f, 1.0f, 0.0f);
    Immediate::Vertex(1.0f, 1.0f, 0.0f);
    Immediate::Vertex(1.0f, 0.0f, 0.0f);
    Immediate::End();
    Immediate::PopMatrix();
}

void ScreenEffect::Fade(Done onCompleted, Done onMiddled, Color from, float fadeInTime, float fadeOutTime,
                        float waitTime) {
    _task = StartTask(Run(citadel::engine::Handle<ScreenEffect>(this), std::move(onCompleted), std::move(onMiddled),
                          from, fadeInTime, fadeOutTime, waitTime));
}

bool ScreenEffect::fading() const { return _task != 0 && citadel::engine::Tasks::IsRunning(_task); }

citadel::engine::Task ScreenEffect::Run(citadel::engine::Handle<ScreenEffect> self, Done onCompleted,
                                        Done onMiddled, Color from, float fadeInTime, float fadeOutTime,
                                        float waitTime) {
    using citadel::engine::Time;
    using citadel::engine::WaitForEndOfFrame;
    const float ca = from.a;
    float t = 1.0f;
    if (fadeInTime > 0.0f) {
        t = 0.0f;
        while (t < 1.0f) {
            co_await WaitForEndOfFrame{};
            // With fadeInTime 1 and frames of 0.25 s, t runs 0.25, 0.5, 0.75, 1. A long frame can
            // push t past 1, so the alpha is clamped.
            t += Time::deltaTime() / fadeInTime;
            DrawQuad(WithAlpha(from, ca * std::clamp(t, 0.0f, 1.0f)));
        }
    }
    if (onMiddled) onMiddled();
    // The callback may have destroyed the component; the fade then ends here and onCompleted is
    // not called.
    if (!self.Get()) co_return;
    for (float held = 0.0f; waitTime > 0.0f && held < waitTime;) {
        co_await WaitForEndOfFrame{};
        held += Time::deltaTime();
        DrawQuad(WithAlpha(from, ca * std::clamp(t, 0.0f, 1.0f)));
    }
    if (fadeOutTime > 0.0f) {
        // Drops any overshoot left from the fade-in, which would lengthen the fade-out.
        t = 1.0f;
        while (t > 0.0f) {
            co_await WaitForEndOfFrame{};
            t -= Time::deltaTime() / fadeOutTime;
            DrawQuad(WithAlpha(from, ca * std::clamp(t, 0.0f, 1.0f)));
        }
    }
    // With all three times zero no wait is reached: both callbacks run back to back and no quad is
    // drawn.
    if (onCompleted) onCompleted();
}

}  // namespace Core

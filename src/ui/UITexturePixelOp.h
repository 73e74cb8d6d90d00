// A scratch card on a texture widget: after the first press (and a second's
// pause), dragging the primary pointer over the widget paints a round brush
// of `Color` (clear by default, so the picture below shows through) into a
// private copy of the widget's texture. Scripts hear "OnOpBegan" when the
// first pixel changes and "OnOpFinished" when a stroke ends with at least
// `EndAlphaPerc` of the pixels cleared (alpha at most 0.1).
//
// The pointer is mapped through the event camera onto the widget's plane,
// then into pixels. A zero-size widget maps to no pixel, a brush of radius
// 0 paints nothing, and nothing divides by zero. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Task.h"
#include "platform/engine/Vector.h"
#include "platform/ui/UIEventHandler.h"
#include "ui/LuaBehaviour.h"

namespace citadel::engine {
class PixelTexture;
}
namespace citadel::uikit {
class UITexture;
}

class UITexturePixelOp : public Core::Common::LuaBehaviour, public citadel::uikit::UIEventHandler {
public:
    using Vector2 = citadel::engine::Vector2;
    using Vector3 = citadel::engine::Vector3;

    bool m_bPressed = false;
    bool m_bFirstPress = true;
    bool m_bEnableOp = false;
    bool m_bBeganOp = false;
    int Radius = 25;
    float EndAlphaPerc = 0.9f;
    float Distance = 0.5f;
    citadel::engine::Color Color{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2 m_lastPos;
    Vector2 m_penultPos;
    citadel::engine::Handle<citadel::uikit::UITexture> m_uiTexture;
    std::shared_ptr<citadel::engine::PixelTexture> m_newTexture2D;
    citadel::engine::Handle<citadel::engine::BoxCollider> _c;

    void SetEnableOp(bool bNewEnable) { m_bEnableOp = bNewEnable; }
    bool isColliderEnabled();

    // Waits `delaySeconds` of scaled time, then runs `action`.
    static citadel::engine::Task DelayToInvokeDo(std::function<void()> action, float delaySeconds);
    // The curve from `mid` to `end` bent towards `start`: segments + 1 points.
    static std::vector<Vector2> Beizier(Vector2 start, Vector2 mid, Vector2 end, int segments);
    // The share of pixels, over every level, whose alpha is at most `alpha`;
    // 0 (logged) without a texture.
    static float AlphaPercent(const citadel::engine::PixelTexture* inTexture, float alpha);

    // A local point of the widget in texture pixels; nullopt for a widget
    // or texture of zero size.
    std::optional<std::pair<int, int>> WorldPos2Pix(Vector3 world) const;
    // Paints the brush (Radius, Color) centred at pixel (x, y); the
    // arguments past the centre are the script's and are not used.
    void ChangePixelColorByCircle(int x, int y, int radius, citadel::engine::Color col);
    // One stroke step to screen pixel `pointer`.
    void StrokeTo(Vector2 pointer);
    void OnOpFinished();

    void OnPress(bool isPressed) override;

    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;

protected:
    void Start() override;
    void Update() override;

private:
    void SendBegan();
};

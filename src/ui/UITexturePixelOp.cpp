/*
 * Paints circles of one colour into a private copy of a widget's texture along the pointer's
 * strokes, and ends once enough of that copy is nearly transparent. Start makes the copy, and the
 * first accepted press arms Update one second later. From then on Update turns held pointer
 * movement into curve points, which are mapped to texture pixels and stamped, and measures the
 * transparent share on release. Scripts hear of the first painted pixel through OnOpBegan and of
 * the end through OnOpFinished.
 */
#include "ui/UITexturePixelOp.h"

#include <cmath>
#include <functional>
#include <locale>
#include <sstream>
#include <string>

#include "diagnostics/Logger.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/PixelTexture.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIInputDevice.h"
#include "platform/ui/UIPointerMap.h"
#include "platform/ui/UITexture.h"

using citadel::engine::ColorBytes;
using citadel::engine::PixelTexture;
using citadel::engine::Task;
using citadel::engine::Vector2;
using citadel::engine::Vector3;
namespace uikit = citadel::uikit;

namespace {

// Whether the primary pointer went down (up) during this frame.
bool PointerWent(citadel::uikit::UIInputEvent::Kind kind) {
    for (const auto& e : uikit::UIInputDevice::frameEvents())
        if (e.kind == kind && (e.pointer == uikit::UIInputDevice::kLeftButton || e.pointer == 0)) return true;
    return false;
}

// A fraction as the log shows it: at most six significant digits, no
// trailing zeros, in the C locale.
std::string ShortNumber(float v) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << v;
    return out.str();
}

// Clamping first keeps the cast within 0 to 255; 0.5 gives 127.5, which rounds to 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

bool UITexturePixelOp::isColliderEnabled() {
    if (!_c) _c = gameObject()->GetComponent<citadel::engine::BoxCollider>();
    const citadel::engine::BoxCollider* c = _c.Get();
    return c && c->enabled();
}

// Takes the action by value so that the coroutine still owns it after the wait.
Task UITexturePixelOp::DelayToInvokeDo(std::function<void()> action, float delaySeconds) {
    co_await citadel::engine::WaitForSeconds{delaySeconds};
    if (action) action();
}

void UITexturePixelOp::Start() {
    m_uiTexture = gameObject()->GetComponent<uikit::UITexture>();
    const uikit::UITexture* widget = m_uiTexture.Get();
    const auto* source = widget ? dynamic_cast<const PixelTexture*>(widget->mainTexture().get()) : nullptr;
    // Without a readable source m_newTexture2D stays null; WorldPos2Pix then yields nothing and
    // AlphaPercent returns 0.
    if (!source) return;
    m_newTexture2D = std::make_shared<PixelTexture>(source->width(), source->height(), false, source->name());
    m_newTexture2D->SetPixels(source->Pixels(0));
    m_newTexture2D->Apply(false);
    m_uiTexture.Get()->SetMainTexture(m_newTexture2D);
}

void UITexturePixelOp::OnPress(bool isPressed) {
    if (!isPressed || !isColliderEnabled() || !m_bFirstPress) return;
    m_bFirstPress = false;
    // The component may be destroyed during the wait, so the lambda holds a handle and checks it
    // instead of capturing this.
    const citadel::engine::Handle<UITexturePixelOp> self(this);
    StartTask(DelayToInvokeDo(
        [self] {
            if (UITexturePixelOp* op = self.Get()) op->m_bEnableOp = true;
        },
        1.0f));
}

void UITexturePixelOp::Update() {
    if (!m_bEnableOp) return;
    const Vector2 pointer = uikit::UIInputDevice::pointerPosition();
    if (PointerWent(uikit::UIInputEvent::Kind::Down)) {
        // Set only by a press that begins while painting is enabled, so holding the arming press
        // past the delay draws nothing.
        m_bPressed = true;
        m_lastPos = m_penultPos = pointer;
    } else if (m_bPressed && uikit::UIInputDevice::IsPointerHeld(0)) {
        StrokeTo(pointer);
    }
    // Measuring walks the whole texture, so it waits for a release instead of running every frame.
    if (PointerWent(uikit::UIInputEvent::Kind::Up)) {
        if (AlphaPercent(m_newTexture2D.get(), 0.1f) >= EndAlphaPerc) OnOpFinished();
        m_bPressed = false;
        m_lastPos = {};
    }
}

void UITexturePixelOp::StrokeTo(Vector2 pointer) {
    const float moved = Vector2::Distance(pointer, m_lastPos);
    // m_lastPos stays put here, so slow movement adds up over frames until it exceeds Distance.
    if (moved <= Distance) return;
    // About one stamp per radius moved: 50 units with Radius 20 give 2 segments, hence 3 points.
    // Shorter moves still get one segment.
    const int segments = Radius > 0 ? std::max(static_cast<int>(moved / static_cast<float>(Radius)), 1) : 1;
    const std::vector<Vector2> points = Beizier(m_penultPos, m_lastPos, pointer, segments);
    for (const Vector2& p : points) {
        const auto local = uikit::PointerToLocal(*transform(), p);
        if (!local) continue;
        if (const auto pix = WorldPos2Pix(transform()->TransformPoint(*local)))
            ChangePixelColorByCircle(pix->first, pix->second, Radius, Color);
    }
    m_lastPos = pointer;
    m_penultPos = points.size() >= 2 ? points[points.size() - 2] : m_lastPos;
}

// The curve runs from mid to end with start as its control point. Both ends are added exactly, so
// the result holds at least two points.
std::vector<Vector2> UITexturePixelOp::Beizier(Vector2 start, Vector2 mid, Vector2 end, int segments) {
    std::vector<Vector2> points{mid};
    for (int k = 1; k < segments; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(segments);
        const float u = 1.0f - t;
        points.push_back(mid * (u * u) + start * (2.0f * t * u) + end * (t * t));
    }
    points.push_back(end);
    return points;
}

std::optional<std::pair<int, int>> UITexturePixelOp::WorldPos2Pix(Vector3 world) const {
    const uikit::UITexture* widget = m_uiTexture.Get();
    if (!widget || !m_newTexture2D) return std::nullopt;
    const int w = widget->width(), h = widget->height();
    const int tw = m_newTexture2D->width(), th = m_newTexture2D->height();
    if (w <= 0 || h <= 0 || tw <= 0 || th <= 0) return std::nullopt;
    // Local coordinates have their origin at the widget's centre, hence the half-size shift. With
    // a widget 200 wide and a texture 100 wide, local x 0 becomes 100 / 2 = pixel 50.
    const Vector3 local = transform()->InverseTransformPoint(world);
    const auto px = static_cast<int>(std::trunc((local.x + static_cast<float>(w / 2)) / (static_cast<float>(w) / static_cast<float>(tw))));
    const auto py = static_cast<int>(std::trunc((local.y + static_cast<float>(h / 2)) / (static_cast<float>(h) / static_cast<float>(th))));
    return std::make_pair(px, py);
}

void UITexturePixelOp::ChangePixelColorByCircle(int x, int y, int radius, citadel::engine::Color col) {
    (void)radius;
    (void)col;
    PixelTexture* texture = m_newTexture2D.get();
    if (!texture || Radius <= 0) return;
    const ColorBytes paint{Byte(Color.r), Byte(Color.g), Byte(Color.b), Byte(Color.a)};
    const int r = Radius;
    bool painted = false;
    // The upper bound is exclusive: with r = 2 the offsets run from -2 to 1, and the corner (-2,
    // -2) is dropped because its distance is about 2.83.
    for (int i = -r; i < r; ++i)
        for (int j = -r; j < r; ++j) {
            if (std::sqrt(static_cast<float>(i * i + j * j)) > static_cast<float>(r)) continue;
            if (texture->SetPixel(x + j, y + i, paint)) {
                painted = true;
                SendBegan();
            }
        }
    // One Apply covers the whole circle, and none is spent when no pixel was written.
    if (painted) texture->Apply(false);
}

void UITexturePixelOp::SendBegan() {
    // Called for every painted pixel; the flag lets only the first through.
    if (m_bBeganOp) return;
    m_bBeganOp = true;
    _CallDelegate("OnOpBegan", gameObject());
}

void UITexturePixelOp::OnOpFinished() {
    if (!m_bEnableOp) return;
    // Cleared before the script is called, so a nested call returns at once and Update stops
    // painting.
    m_bEnableOp = false;
    _CallDelegate("OnOpFinished", gameObject());
}

float UITexturePixelOp::AlphaPercent(const PixelTexture* inTexture, float alpha) {
    if (!inTexture) {
        Logger::LogWarning(">> Warning > GetAlphaPercent, inTarget is null.");
        return 0.0f;
    }
    std::int64_t count = 0, total = 0;
    const auto limit = static_cast<float>(alpha);
    for (int level = 0; level < inTexture->mipCount(); ++level)
        for (const ColorBytes& p : inTexture->Pixels(level)) {
            ++total;
            // With a limit of 0.1, alpha byte 25 (0.098) counts and 26 (0.102) does not. The
            // result is a fraction, so EndAlphaPerc is compared on a 0 to 1 scale.
            if (static_cast<float>(p.a) / 255.0f <= limit) ++count;
        }
    const float share = total > 0 ? static_cast<float>(count) / static_cast<float>(total) : 0.0f;
    Logger::Log(">> GetAlphaPercent > , inTarget[width-height] CurCount-totalCount-Percent." +
                std::to_string(inTexture->width()) + "-" + std::to_string(inTexture->height()) + "-" +
                std::to_string(count) + "-" + std::to_string(total) + "-" + ShortNumber(share));
    return share;
}

std::shared_ptr<citadel::engine::Component> UITexturePixelOp::CopyForClone() const {
    // Only the settings are carried over here, not the working texture or the stroke state.
    return CopyAs<UITexturePixelOp>([this](UITexturePixelOp& copy) {
        copy.Radius = Radius;
        copy.EndAlphaPerc = EndAlphaPerc;
        copy.Distance = Distance;
        copy.Color = Color;
    });
}

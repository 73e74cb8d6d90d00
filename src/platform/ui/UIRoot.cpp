/*
 * Keeps a UI hierarchy at a scale where the screen is 2 world units high, and converts points
 * between screen, world, UI and widget space. The active height gives the scale, and
 * ApplyConvention writes it to the transform and sets the camera to match. The instance
 * conversions run ApplyConvention first, then go through the camera, or through plain arithmetic
 * when the root has none. The static conversions look up the root above a widget and hand over to
 * it. Enabled roots share one list, which OnEnable and OnDisable maintain.
 */
#include "platform/ui/UIRoot.h"

#include <algorithm>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/EnabledList.h"
#include "platform/engine/Transform.h"

namespace citadel::uikit {
namespace {

// Built on first use, so the list exists whenever the first root is enabled.
engine::EnabledList<UIRoot>& Enabled() {
    static engine::EnabledList<UIRoot> roots;
    return roots;
}

}  // namespace

void UIRoot::SetManualHeight(int height) {
    if (height >= 1) _manualHeight = height;
}

void UIRoot::SetMinimumHeight(int height) {
    if (height >= 1) _minimumHeight = height;
}

void UIRoot::SetMaximumHeight(int height) {
    if (height >= 1) _maximumHeight = height;
}

// With Flexible limits of 320 and 1536, a screen 1080 high gives 1080, one of 2160 gives 1536 and
// one of 200 gives 320.
int UIRoot::activeHeight() const {
    if (_scaling == Scaling::Constrained) return _manualHeight;
    // A maximum set below the minimum leaves the minimum in force.
    return std::max(_minimumHeight, std::min(engine::Screen::height(), _maximumHeight));
}

// A constrained height of 720 on a screen 1080 high gives 0.667 UI units per pixel.
float UIRoot::pixelSizeAdjustment() const {
    return static_cast<float>(activeHeight()) / static_cast<float>(engine::Screen::height());
}

float UIRoot::rootScale() const { return 2.0f / static_cast<float>(activeHeight()); }

void UIRoot::ApplyConvention() {
    const float s = rootScale();
    engine::Transform* t = transform();
    // Written only when different, so the call made every update leaves a settled transform alone.
    if (t->localScale() != engine::Vector3(s, s, s)) t->SetLocalScale({s, s, s});
    if (engine::Camera* cam = camera()) {
        if (cam->projection() != engine::Projection::Orthographic) cam->SetProjection(engine::Projection::Orthographic);
        if (cam->orthoHalfHeight() != 1.0f) cam->SetOrthoHalfHeight(1.0f);
    }
}

engine::Camera* UIRoot::camera() const {
    return gameObject()->GetComponentInChildren<engine::Camera>(true);
}

namespace {

// The camera's mapping when the root has none: orthographic, half height 1,
// centred on the root, over the whole screen.
engine::Vector3 BareWorldToScreen(const engine::Transform& root, engine::Vector3 world) {
    // Half the screen's height in pixels is one world unit on both axes. On a 1280 x 720 screen, a
    // point 0.5 right of and 1 above the root lands on pixel (820, 720).
    const float h = static_cast<float>(engine::Screen::height());
    const float w = static_cast<float>(engine::Screen::width());
    const engine::Vector3 d = world - root.position();
    return {w * 0.5f + d.x * h * 0.5f, h * 0.5f + d.y * h * 0.5f, d.z};
}

// The exact inverse of BareWorldToScreen: pixel (820, 720) comes back as (0.5, 1) from the root,
// and z is again a distance from the root.
engine::Vector3 BareScreenToWorld(const engine::Transform& root, engine::Vector3 pixel) {
    const float h = static_cast<float>(engine::Screen::height());
    const float w = static_cast<float>(engine::Screen::width());
    return root.position() + engine::Vector3{(pixel.x - w * 0.5f) * 2.0f / h, (pixel.y - h * 0.5f) * 2.0f / h, pixel.z};
}

}  // namespace

engine::Vector3 UIRoot::WorldToScreen(engine::Vector3 world) const {
    // The const_cast lets a const conversion refresh the scale, so a height changed since the last
    // update already counts.
    const_cast<UIRoot*>(this)->ApplyConvention();
    if (const engine::Camera* cam = camera()) return cam->WorldToPixel(world);
    return BareWorldToScreen(*transform(), world);
}

engine::Vector3 UIRoot::ScreenToWorld(engine::Vector3 pixel) const {
    const_cast<UIRoot*>(this)->ApplyConvention();
    if (const engine::Camera* cam = camera()) {
        // The camera's z is a distance in front of it; UI points lie in its plane.
        engine::Vector3 world = cam->PixelToWorld({pixel.x, pixel.y, 0.0f});
        world.z = transform()->position().z + pixel.z;
        return world;
    }
    return BareScreenToWorld(*transform(), pixel);
}

engine::Vector3 UIRoot::WorldToUI(engine::Vector3 world) const {
    const_cast<UIRoot*>(this)->ApplyConvention();
    return transform()->InverseTransformPoint(world);
}

engine::Vector3 UIRoot::UIToWorld(engine::Vector3 ui) const {
    const_cast<UIRoot*>(this)->ApplyConvention();
    return transform()->TransformPoint(ui);
}

// Without a root above the widget, world coordinates are returned unchanged as screen coordinates;
// ScreenToLocal makes the same assumption in reverse.
engine::Vector3 UIRoot::LocalToScreen(const engine::Transform& widget, engine::Vector3 local) {
    const engine::Vector3 world = widget.TransformPoint(local);
    const UIRoot* root = FindAbove(&widget);
    return root ? root->WorldToScreen(world) : world;
}

engine::Vector3 UIRoot::ScreenToLocal(const engine::Transform& widget, engine::Vector3 pixel) {
    const UIRoot* root = FindAbove(&widget);
    return widget.InverseTransformPoint(root ? root->ScreenToWorld(pixel) : pixel);
}

engine::Vector2 UIRoot::screenSize() {
    return {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
}

std::vector<UIRoot*> UIRoot::list() { return Enabled().Live(); }

UIRoot* UIRoot::FindAbove(const engine::Transform* transform) {
    // The search starts at the transform itself, so a root finds itself, and a null start gives
    // nullptr.
    for (const engine::Transform* t = transform; t; t = t->parent())
        if (UIRoot* root = t->gameObject()->GetComponent<UIRoot>()) return root;
    return nullptr;
}

void UIRoot::Awake() { ApplyConvention(); }

void UIRoot::Update() { ApplyConvention(); }

void UIRoot::OnEnable() {
    // Applied before joining the list, so a root obtained from list() is already scaled.
    ApplyConvention();
    Enabled().Add(this);
}

void UIRoot::OnDisable() { Enabled().Remove(this); }

// Only settings are copied; a copy enters the list through its own OnEnable.
std::shared_ptr<engine::Component> UIRoot::CopyForClone() const {
    return CopyAs<UIRoot>([this](UIRoot& copy) {
        copy._scaling = _scaling;
        copy._manualHeight = _manualHeight;
        copy._minimumHeight = _minimumHeight;
        copy._maximumHeight = _maximumHeight;
    });
}

}  // namespace citadel::uikit

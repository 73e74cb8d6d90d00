/*
 * Finds the active child nearest the window's middle and starts a spring on the pane's object that
 * brings it there. Start and the end of a drag both go through Recenter, which hands its choice to
 * CenterOn; callers may also give CenterOn a target directly. Either the spring's end or a target
 * already in place leads to Finished, which calls onFinished.
 */
#include "platform/ui/UICentreOnChild.h"

#include <limits>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIScrollPane.h"
#include "platform/ui/UISpringPanel.h"

namespace citadel::uikit {

using engine::Vector2;
using engine::Vector3;

namespace {

// Where `world` lies in the pane's panel units, relative to the middle of
// its window, on the axes the pane moves.
Vector2 FromWindowMiddle(const UIScrollPane& pane, Vector3 world) {
    const UIRect2 window = pane.windowRect();
    const Vector3 local = pane.transform()->InverseTransformPoint(world);
    // With a window from x = -100 to 300 the middle is 100, so a child at local x = 160 gives d.x
    // = 60.
    const Vector2 middle = (window.min + window.max) * 0.5f;
    Vector2 d{local.x - middle.x, local.y - middle.y};
    if (pane.movement == UIScrollPane::Movement::Horizontal) d.y = 0.0f;
    if (pane.movement == UIScrollPane::Movement::Vertical) d.x = 0.0f;
    return d;
}

}  // namespace

UIScrollPane* UICentreOnChild::scrollPane() const {
    for (const engine::Transform* t = transform(); t; t = t->parent())
        if (auto* pane = t->gameObject()->GetComponent<UIScrollPane>()) return pane;
    return nullptr;
}

void UICentreOnChild::Start() {
    if (UIScrollPane* pane = scrollPane()) {
        // The callback is stored on the pane and may outlive this component, so it holds a handle
        // instead of `this`.
        const engine::Handle<UICentreOnChild> self(this);
        pane->onDragFinished = [self] {
            if (UICentreOnChild* c = self.Get()) c->Recenter();
        };
    }
    Recenter();
}

void UICentreOnChild::Recenter() {
    const UIScrollPane* pane = scrollPane();
    if (!pane) return;
    engine::GameObject* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (engine::Transform* child : transform()->children()) {
        if (!child->gameObject()->activeInTree()) continue;
        const float d = FromWindowMiddle(*pane, child->position()).magnitude();
        // Strictly less: of two equally near children the first wins. Without an active child
        // `nearest` stays null and CenterOn does nothing.
        if (d < best) {
            best = d;
            nearest = child->gameObject();
        }
    }
    CenterOn(nearest);
}

void UICentreOnChild::CenterOn(engine::GameObject* target) {
    UIScrollPane* pane = scrollPane();
    if (!pane || !target) return;
    _centered = target;
    pane->StopMomentum();
    const Vector2 d = FromWindowMiddle(*pane, target->transform()->position());
    engine::Transform* panelTransform = pane->transform();
    const Vector3 scale = panelTransform->localScale();
    // d is in the panel's own units, localPosition in its parent's: d.x = 60 at scale 2 moves the
    // panel by -120.
    const Vector3 goal = panelTransform->localPosition() - Vector3{d.x * scale.x, d.y * scale.y, 0.0f};
    if (d.magnitude() < 0.01f) {
        // A spring from an earlier call could still pull towards another child.
        UISpringPanel::Stop(*pane->gameObject());
        Finished();
        return;
    }
    UISpringPanel* spring = UISpringPanel::Begin(*pane->gameObject(), goal, springStrength);
    const engine::Handle<UICentreOnChild> self(this);
    spring->onFinished = [self] {
        if (UICentreOnChild* c = self.Get()) c->Finished();
    };
}

void UICentreOnChild::Finished() {
    // Runs a copy, so the callback may replace onFinished while it runs.
    if (const Callback<> finished = onFinished; finished) finished();
}

std::shared_ptr<engine::Component> UICentreOnChild::CopyForClone() const {
    return CopyAs<UICentreOnChild>([this](UICentreOnChild& copy) { copy.springStrength = springStrength; });
}

}  // namespace citadel::uikit

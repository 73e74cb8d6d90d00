/*
 * Slides a panel towards a target while its clip window stays in place. Begin sets the target and
 * enables the component, Update feeds the frame time to Step, and Step moves the object through
 * MovePanelBy until it arrives and switches itself off. The enabled flag is the running state,
 * which Stop and IsRunning rely on.
 */
#include "platform/ui/UISpringPanel.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIPanel.h"

namespace citadel::uikit {

using engine::Vector2;
using engine::Vector3;

void MovePanelBy(engine::GameObject& object, Vector3 delta) {
    engine::Transform* t = object.transform();
    t->SetLocalPosition(t->localPosition() + delta);
    // A delta of (0, 30, 0) lowers the clip offset's y by 30; z has no part in the clip offset.
    if (auto* panel = object.GetComponent<UIPanel>())
        panel->SetClipOffset(panel->clipOffset() - Vector2{delta.x, delta.y});
}

UISpringPanel* UISpringPanel::Begin(engine::GameObject& panelObject, Vector3 target, float strength) {
    auto* spring = panelObject.GetComponent<UISpringPanel>();
    if (!spring) spring = panelObject.AddComponent<UISpringPanel>();
    spring->target = target;
    spring->strength = strength;
    spring->SetEnabled(true);
    return spring;
}

void UISpringPanel::Stop(engine::GameObject& panelObject) {
    if (auto* spring = panelObject.GetComponent<UISpringPanel>()) spring->SetEnabled(false);
}

bool UISpringPanel::IsRunning(const engine::GameObject& panelObject) {
    const auto* spring = panelObject.GetComponent<UISpringPanel>();
    return spring && spring->enabled();
}

void UISpringPanel::Update() { Step(engine::Time::deltaTime()); }

void UISpringPanel::Step(float seconds) {
    if (!enabled()) return;
    const Vector3 before = transform()->localPosition();
    // At strength 10 a step of 0.1 s covers 1 - e^-1, about 63% of the way; two steps of 0.05 s
    // cover the same.
    const float share = strength > 0.0f ? 1.0f - std::exp(-strength * std::max(seconds, 0.0f)) : 1.0f;
    Vector3 after = before + (target - before) * share;
    const bool arrived = (target - after).magnitude() < 0.01f;
    // The shares only approach the target, so the last bit is closed by a snap.
    if (arrived) after = target;
    MovePanelBy(*gameObject(), after - before);
    if (!arrived) return;
    // Switching off comes before the callback, so a Begin made inside it stays in force.
    SetEnabled(false);
    // Calls a copy, so the callback may replace onFinished while it runs.
    const Callback<> finished = onFinished;
    if (finished) finished();
}

std::shared_ptr<engine::Component> UISpringPanel::CopyForClone() const {
    return CopyAs<UISpringPanel>([this](UISpringPanel& copy) {
        copy.target = target;
        copy.strength = strength;
    });
}

}  // namespace citadel::uikit

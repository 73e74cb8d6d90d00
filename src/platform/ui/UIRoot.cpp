#include "platform/ui/UIRoot.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"

namespace citadel::uikit {
namespace {

std::vector<engine::Handle<UIRoot>>& Enabled() {
    static std::vector<engine::Handle<UIRoot>> roots;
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

int UIRoot::activeHeight() const {
    if (_scaling == Scaling::Constrained) return _manualHeight;
    // A maximum set below the minimum leaves the minimum in force.
    return std::max(_minimumHeight, std::min(engine::Screen::height(), _maximumHeight));
}

float UIRoot::pixelSizeAdjustment() const {
    return static_cast<float>(activeHeight()) / static_cast<float>(engine::Screen::height());
}

engine::Vector2 UIRoot::screenSize() {
    return {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
}

std::vector<UIRoot*> UIRoot::list() {
    std::vector<UIRoot*> roots;
    for (const auto& h : Enabled())
        if (UIRoot* root = h.Get()) roots.push_back(root);
    return roots;
}

UIRoot* UIRoot::FindAbove(const engine::Transform* transform) {
    for (const engine::Transform* t = transform; t; t = t->parent())
        if (UIRoot* root = t->gameObject()->GetComponent<UIRoot>()) return root;
    return nullptr;
}

void UIRoot::OnEnable() {
    auto& roots = Enabled();
    std::erase_if(roots, [](const engine::Handle<UIRoot>& h) { return !h; });
    roots.emplace_back(this);
}

void UIRoot::OnDisable() {
    const engine::Handle<UIRoot> self(this);
    std::erase_if(Enabled(), [&](const engine::Handle<UIRoot>& h) { return !h || h == self; });
}

std::shared_ptr<engine::Component> UIRoot::CopyForClone() const {
    return CopyAs<UIRoot>([this](UIRoot& copy) {
        copy._scaling = _scaling;
        copy._manualHeight = _manualHeight;
        copy._minimumHeight = _minimumHeight;
        copy._maximumHeight = _maximumHeight;
    });
}

}  // namespace citadel::uikit

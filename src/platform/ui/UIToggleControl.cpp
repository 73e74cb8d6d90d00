#include "platform/ui/UIToggleControl.h"

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"

namespace citadel::uikit {
namespace {

// The enabled toggles, for their groups.
std::vector<engine::Handle<UIToggleControl>>& Enabled() {
    static std::vector<engine::Handle<UIToggleControl>> toggles;
    return toggles;
}

}  // namespace

void UIToggleControl::SetValue(bool value) {
    if (value == _value) return;
    _value = value;
    ShowCheckmark();
    const engine::Handle<UIToggleControl> self(this);
    if (value && group != 0) {
        const auto others = Enabled();
        for (const auto& h : others) {
            UIToggleControl* other = h.Get();
            if (other && other != this && other->group == group) other->SetValue(false);
        }
    }
    if (self) onChange.Call("UIToggleControl.onChange", value);
}

void UIToggleControl::SetCheckmark(engine::GameObject* checkmark) {
    _checkmark = checkmark;
    ShowCheckmark();
}

void UIToggleControl::ShowCheckmark() {
    if (engine::GameObject* mark = _checkmark.Get(); mark && mark->activeSelf() != _value) mark->SetActive(_value);
}

void UIToggleControl::OnClick() {
    if (group != 0 && _value) return;
    SetValue(!_value);
}

void UIToggleControl::OnEnable() {
    auto& all = Enabled();
    std::erase_if(all, [](const engine::Handle<UIToggleControl>& h) { return !h; });
    all.emplace_back(this);
}

void UIToggleControl::OnDisable() {
    const engine::Handle<UIToggleControl> self(this);
    std::erase_if(Enabled(), [&](const engine::Handle<UIToggleControl>& h) { return !h || h == self; });
}

std::shared_ptr<engine::Component> UIToggleControl::CopyForClone() const {
    return CopyAs<UIToggleControl>([this](UIToggleControl& copy) {
        copy.group = group;
        copy.onChange = onChange;
        copy._value = _value;
        copy._checkmark = _checkmark;
    });
}

void UIToggleControl::RemapReferences(const engine::CloneMap& map) { _checkmark = map.Map(_checkmark); }

}  // namespace citadel::uikit

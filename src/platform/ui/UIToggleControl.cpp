/*
 * Holds an on/off value and passes each change to the checkmark, the rest of the group and the
 * listeners, in that order. Clicks and code both go through SetValue. The group is found through a
 * shared list that OnEnable and OnDisable maintain, so a disabled toggle is not switched off by
 * its group.
 */
#include "platform/ui/UIToggleControl.h"

#include <vector>

#include "platform/engine/EnabledList.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"

namespace citadel::uikit {
namespace {

// The enabled toggles, for their groups.
engine::EnabledList<UIToggleControl>& Enabled() {
    static engine::EnabledList<UIToggleControl> toggles;
    return toggles;
}

}  // namespace

void UIToggleControl::SetValue(bool value) {
    if (value == _value) return;
    _value = value;
    ShowCheckmark();
    // Switching the others off runs their onChange callbacks, which may destroy this toggle; the
    // handle tells whether it still exists before its own callback runs.
    const engine::Handle<UIToggleControl> self(this);
    if (value && group != 0) {
        // A snapshot, since those callbacks may also enable or disable toggles and so alter the
        // list during the loop. The nested SetValue(false) calls skip this block, so the recursion
        // stops there.
        const auto others = Enabled().Snapshot();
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

void UIToggleControl::OnEnable() { Enabled().Add(this); }

void UIToggleControl::OnDisable() { Enabled().Remove(this); }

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

// A toggle: a click flips its value. Toggles of the same group (a group
// other than 0) are radio buttons: switching one on switches the others of
// the group off, and a click on the one that is on leaves it on. The
// checkmark object, when set, is active exactly while the value is on.
#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/UICallbackList.h"
#include "platform/ui/UIEventHandler.h"

namespace citadel::engine {
class GameObject;
}

namespace citadel::uikit {

class UIToggleControl final : public engine::Component, public UIEventHandler {
public:
    // 0: no group.
    int group = 0;
    // Called with the new value whenever it changes.
    UICallbackList<bool> onChange;

    bool value() const { return _value; }
    void SetValue(bool value);
    engine::GameObject* checkmark() const { return _checkmark.Get(); }
    void SetCheckmark(engine::GameObject* checkmark);

    void OnClick() override;

    std::shared_ptr<engine::Component> CopyForClone() const override;
    void RemapReferences(const engine::CloneMap& map) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowCheckmark();

    bool _value = false;
    engine::Handle<engine::GameObject> _checkmark;
};

}  // namespace citadel::uikit

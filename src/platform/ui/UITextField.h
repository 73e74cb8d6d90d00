// A one-line text input. Pressing it selects it; while selected it takes
// typed text (OnText) at the end of its value (the caret stays at the end),
// Backspace removes the last character, Control+V pastes the clipboard and
// Return submits. Each character is checked against the validation and the
// character limit; what does not fit is dropped.
//
// The label object, when set, shows the value, or the default text while
// the value is empty and the field is not selected (shownText()).
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/UICallbackList.h"
#include "platform/ui/UIEventHandler.h"

namespace citadel::engine {
class GameObject;
}

namespace citadel::uikit {

class UITextField final : public engine::Component, public UIEventHandler {
public:
    enum class Validation { None, Integer, Float, Alphanumeric };

    std::string defaultText;
    // Characters (code points) at most; 0: no limit.
    int characterLimit = 0;
    Validation validation = Validation::None;
    // Called with the value when it changes, and when it is submitted.
    UICallbackList<std::string> onChange;
    UICallbackList<std::string> onSubmit;

    const std::string& value() const { return _value; }
    // Sets the value as given (no validation), and shows it.
    void SetValue(std::string value);
    // The value, or the default text while it is empty and not selected.
    const std::string& shownText() const;
    bool isSelected() const { return _selected; }
    // Where the caret is, in bytes of the value: always at its end.
    int caretPosition() const { return static_cast<int>(_value.size()); }
    engine::GameObject* label() const { return _label.Get(); }
    void SetLabel(engine::GameObject* label);
    void SetDefaultText(std::string text);
    // Sets the default text of the text field above `label` (on it or a
    // parent) whose label it is; false when there is none.
    static bool SetDefaultTextAbove(const engine::GameObject& label, std::string text);
    // Appends what of `text` passes the validation and the limit.
    void Insert(const std::string& text);
    void Submit();

    void OnSelect(bool selected) override;
    void OnKey(int key) override;
    void OnText(const std::string& text) override;
    void OnSubmit() override;

    std::shared_ptr<engine::Component> CopyForClone() const override;
    void RemapReferences(const engine::CloneMap& map) override;

private:
    bool Accepts(const std::string& character) const;
    void Changed();
    void ShowOnLabel();

    std::string _value;
    bool _selected = false;
    engine::Handle<engine::GameObject> _label;
};

}  // namespace citadel::uikit

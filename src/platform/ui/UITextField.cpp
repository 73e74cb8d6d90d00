/*
 * Edits a single line of UTF-8 text at its end and mirrors it on a label. Typed and pasted text
 * both go through Insert, which filters character by character with Accepts; SetValue bypasses
 * that filter. Edits end in Changed, which refreshes the label before calling onChange. Key, text
 * and submit events count only while the field is selected.
 */
#include "platform/ui/UITextField.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"
#include "platform/ui/UIInputDevice.h"
#include "platform/ui/UILabel.h"

namespace citadel::uikit {
namespace {

// UTF-8 bytes after the first of a character have the top bits 10: in C3 A9 the second byte
// matches and the first does not.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The UTF-8 characters of `text` (a malformed byte counts as one).
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        // Starting one past i guarantees progress whatever the byte at i is.
        std::size_t end = i + 1;
        while (end < text.size() && IsContinuation(static_cast<unsigned char>(text[end]))) ++end;
        out.push_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

// Counts the bytes that begin a character, so a two-byte letter adds 1 to the count.
int CharacterCount(const std::string& text) {
    int count = 0;
    for (const char c : text) count += IsContinuation(static_cast<unsigned char>(c)) ? 0 : 1;
    return count;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool ControlHeld() {
    return UIInputDevice::IsKeyHeld(static_cast<int>(UIKey::LeftControl)) ||
           UIInputDevice::IsKeyHeld(static_cast<int>(UIKey::RightControl));
}

}  // namespace

void UITextField::SetValue(std::string value) {
    if (value == _value) return;
    _value = std::move(value);
    Changed();
}

const std::string& UITextField::shownText() const { return _value.empty() && !_selected ? defaultText : _value; }

void UITextField::SetLabel(engine::GameObject* label) {
    _label = label;
    ShowOnLabel();
}

void UITextField::SetDefaultText(std::string text) {
    defaultText = std::move(text);
    ShowOnLabel();
}

// Starts at the label's own object and climbs. A field on the way that shows another label is
// passed over.
bool UITextField::SetDefaultTextAbove(const engine::GameObject& label, std::string text) {
    for (const engine::Transform* t = label.transform(); t; t = t->parent())
        for (UITextField* field : t->gameObject()->GetComponents<UITextField>())
            if (field->label() == &label) {
                field->SetDefaultText(std::move(text));
                return true;
            }
    return false;
}

// Needs a character of at least one byte. The answer depends on the value so far: the limit, the
// leading minus and the single point are all checked against _value.
bool UITextField::Accepts(const std::string& character) const {
    const char c = character[0];
    if (character.size() == 1 && static_cast<unsigned char>(c) < 0x20) return false;  // one line, no controls
    if (characterLimit > 0 && CharacterCount(_value) >= characterLimit) return false;
    // The restricted validations take single-byte characters only, so accented letters and
    // non-Latin digits are refused.
    const bool single = character.size() == 1;
    switch (validation) {
        case Validation::None: return true;
        case Validation::Integer: return single && (IsDigit(c) || (c == '-' && _value.empty()));
        case Validation::Float:
            return single && (IsDigit(c) || (c == '-' && _value.empty()) ||
                              (c == '.' && _value.find('.') == std::string::npos));
        case Validation::Alphanumeric: return single && (IsDigit(c) || IsAsciiLetter(c));
    }
    return false;
}

void UITextField::Insert(const std::string& text) {
    bool changed = false;
    for (const std::string& character : Characters(text)) {
        if (!Accepts(character)) continue;
        // Appended before the next character is checked, because Accepts reads _value. With
        // Integer and an empty value, "12-3" becomes "123", as the minus is no longer first.
        _value += character;
        changed = true;
    }
    // A paste of many characters calls onChange once, and one that is wholly refused does not call
    // it.
    if (changed) Changed();
}

void UITextField::Submit() { onSubmit.Call("UITextField.onSubmit", _value); }

void UITextField::Changed() {
    ShowOnLabel();
    onChange.Call("UITextField.onChange", _value);
}

void UITextField::ShowOnLabel() {
    if (engine::GameObject* label = _label.Get())
        if (auto* text = label->GetComponent<UILabel>()) text->SetText(shownText());
}

void UITextField::OnSelect(bool selected) {
    // Set before the label is refreshed, since shownText uses it to choose between the default
    // text and an empty value.
    _selected = selected;
    ShowOnLabel();
}

void UITextField::OnKey(int key) {
    if (!_selected) return;
    if (key == static_cast<int>(UIKey::Backspace) && !_value.empty()) {
        // Steps back over continuation bytes so that a whole character goes: for the bytes 61 C3
        // A9, end moves from 2 to 1 and 61 remains.
        std::size_t end = _value.size() - 1;
        while (end > 0 && IsContinuation(static_cast<unsigned char>(_value[end]))) --end;
        _value.erase(end);
        Changed();
    } else if (key == 'V' && ControlHeld()) {
        Insert(UIInputDevice::clipboard());
    }
}

void UITextField::OnText(const std::string& text) {
    if (_selected) Insert(text);
}

void UITextField::OnSubmit() {
    if (_selected) Submit();
}

// The selection is not copied, so a clone starts unselected. Its label handle is the source's
// until RemapReferences maps it.
std::shared_ptr<engine::Component> UITextField::CopyForClone() const {
    return CopyAs<UITextField>([this](UITextField& copy) {
        copy.defaultText = defaultText;
        copy.characterLimit = characterLimit;
        copy.validation = validation;
        copy.onChange = onChange;
        copy.onSubmit = onSubmit;
        copy._value = _value;
        copy._label = _label;
    });
}

void UITextField::RemapReferences(const engine::CloneMap& map) { _label = map.Map(_label); }

}  // namespace citadel::uikit

/*
 * Turns a key into shown text: OnLocalize looks it up in the TextDictionary, restores line feeds
 * and quotes, and passes the result to SetValue, which writes it to the label and sprite of the
 * same object. Start and later enables lead into OnLocalize, and the label's text-overwritten flag
 * stops a second pass. The static helpers decide whether a label may be given this component.
 */
#include "localization/UILocalize.h"

#include "localization/LocalizeMgr.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/TextDictionary.h"
#include "platform/ui/UIButtonControl.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITextField.h"

namespace GameFramework {

namespace {

using citadel::engine::GameObject;
using citadel::uikit::UILabel;
using citadel::uikit::UISprite;

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: it would match at every step and the loop would not
// end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The scroll view's class name: scroll views come with the list widgets, so
// they are told by name here.
bool UnderScrollView(const citadel::engine::Transform* t) {
    for (const auto* p = t ? t->parent() : nullptr; p; p = p->parent())
        for (const auto* c : p->gameObject()->GetAllComponents())
            if (c->TypeName() == "UIScrollView") return true;
    return false;
}

}  // namespace

void UILocalize::SetValue(const std::string& value) {
    if (value.empty()) return;
    GameObject* self = gameObject();
    if (UILabel* label = self->GetComponent<UILabel>())
        if (!citadel::uikit::UITextField::SetDefaultTextAbove(*self, value)) label->SetText(value);
    if (UISprite* sprite = self->GetComponent<UISprite>()) {
        citadel::uikit::UIButtonControl::SetNormalSpriteAbove(*self, value);
        sprite->SetSpriteName(value);
        sprite->MakePixelPerfect();
    }
}

void UILocalize::OnLocalize() {
    UILabel* label = gameObject()->GetComponent<UILabel>();
    // The label's text is kept as the key before it is overwritten, so ReloadLabel can still look
    // it up afterwards.
    if (key.empty() && label) key = label->text();
    if (key.empty() || !label || label->textOverwritten()) return;
    const std::string found = citadel::uikit::TextDictionary::Get(key);
    // A key without a text returns before the flag is set, so the next enable tries again.
    if (found.empty()) return;
    SetValue(RestoreLF(found));
    label->SetTextOverwritten(true);
}

void UILocalize::ReloadLabel() {
    const std::string found = citadel::uikit::TextDictionary::Get(key);
    if (found.empty()) return;
    if (UILabel* label = gameObject()->GetComponent<UILabel>()) label->SetText(found);
}

bool UILocalize::CheckLabelIncludeChinese(std::string_view text) {
    // Three-byte UTF-8 sequences cover U+0800..U+FFFF; decode only those.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if ((b0 & 0xF0) != 0xE0) continue;
        const auto b1 = static_cast<unsigned char>(text[i + 1]), b2 = static_cast<unsigned char>(text[i + 2]);
        if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) continue;
        // The lead byte gives 4 bits and the other two 6 each: E4 B8 AD becomes 0x4000 + 0xE00 +
        // 0x2D = 0x4E2D, which is in the range.
        const unsigned code = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
        if (code >= 0x4E00 && code <= 0x9FEF) return true;
        // Together with the loop's own step this moves past the whole sequence; a malformed one is
        // left by a single byte instead.
        i += 2;
    }
    return false;
}

bool UILocalize::CheckCanAddLocalizeToLabel(const UILabel* targetLabel, bool igonreScrollView) {
    // IsAlive has to come first, because the text is read from the label.
    if (!citadel::engine::Component::IsAlive(targetLabel) || !CheckLabelIncludeChinese(targetLabel->text()))
        return false;
    if (targetLabel->gameObject()->GetComponent<UILocalize>()) return false;
    return !(igonreScrollView && UnderScrollView(targetLabel->transform()));
}

std::string UILocalize::ReplaceLF(std::string_view text) { return LocalizeMgr::ReplaceLF(text); }

std::string UILocalize::RestoreLF(std::string_view text) {
    return ReplaceAll(ReplaceAll(std::string(text), "[ASCII=10]", "\n"), "[ASCII=34]", "\"");
}

std::shared_ptr<citadel::engine::Component> UILocalize::CopyForClone() const {
    return CopyAs<UILocalize>([this](UILocalize& copy) { copy.key = key; });
}

void UILocalize::OnEnable() {
    // An enable before Start does nothing here; Start sets mStarted and then does the first lookup
    // itself.
    if (mStarted) OnLocalize();
}

void UILocalize::Start() {
    mStarted = true;
    OnLocalize();
}

}  // namespace GameFramework

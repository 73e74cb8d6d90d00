// Fills a label or a sprite from the UI toolkit's localization dictionary
// (platform/ui/TextDictionary.h, filled by scripts). When it starts, and
// whenever it is enabled after that, OnLocalize looks its key up (the
// label's own text when no key is set) and shows the result, once per
// label: the label's text-overwritten flag marks it done. ReloadLabel looks
// again and always sets the text.
//
// Setting `value` shows a text: on a label, in the text input above it that
// uses the label as its default text when there is one, else as the label's
// text; on a sprite, as its sprite name (also the normal sprite of a button
// above it that tweens this sprite), resized to the sprite's pixels. Main
// thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/Component.h"

namespace citadel::uikit {
class UILabel;
class UISprite;
}  // namespace citadel::uikit

namespace GameFramework {

class UILocalize : public citadel::engine::Component {
public:
    static constexpr std::string_view LocKeyFormtStr = "[LOC]{0}";

    std::string key;
    bool mStarted = false;

    // Shows `value` (an empty one is ignored).
    void SetValue(const std::string& value);

    void OnLocalize();
    void ReloadLabel();

    // Whether `text` holds a character of U+4E00..U+9FEF.
    static bool CheckLabelIncludeChinese(std::string_view text);
    // The label exists, shows Chinese, has no UILocalize yet and, with
    // igonreScrollView, no scroll view above it (inactive ones counted).
    static bool CheckCanAddLocalizeToLabel(const citadel::uikit::UILabel* targetLabel, bool igonreScrollView);
    static std::string ReplaceLF(std::string_view text);
    // Only "[ASCII=10]" -> LF and "[ASCII=34]" -> double quote.
    static std::string RestoreLF(std::string_view text);

    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;

protected:
    void OnEnable() override;
    void Start() override;
};

}  // namespace GameFramework

// UILocalize, LcData, LcLabel, LcSprite and LcTexture for scripts. `value` is
// write-only: reading it gives "".
#include "localization/LcLabel.h"
#include "localization/ScriptBindings.h"
#include "localization/UILocalize.h"
#include "platform/lua/LuaBind.h"

namespace citadel::localization {

// Registers UILocalize with engine::Component as its base. Assigning `value` runs SetValue, so an
// empty string from a script leaves the shown text as it is. OnLocalize and ReloadLabel are bound
// too, which lets a script look the key up without waiting for Start or an enable.
void Bind_UILocalize(lua::LuaState& state) {
    using GameFramework::UILocalize;
    // Changing `key` is a plain field write and shows nothing by itself. Once the label is marked
    // as overwritten OnLocalize returns early, so a script follows a new key with ReloadLabel.
    lua::Namespace(state, "GameFramework")
        .Class<UILocalize, engine::Component>("UILocalize")
        .Field("key", &UILocalize::key)
        .Field("mStarted", &UILocalize::mStarted)
        .Constant("LocKeyFormtStr", std::string(UILocalize::LocKeyFormtStr))
        .Property(
            "value", [](const UILocalize&) { return std::string(); },
            [](UILocalize& self, const std::string& value) { self.SetValue(value); })
        .Function("CheckLabelIncludeChinese", &UILocalize::CheckLabelIncludeChinese)
        .Function("CheckCanAddLocalizeToLabel",
                  [](const engine::Component* targetLabel, bool igonreScrollView) {
                      // The script passes a plain component. The cast gives null when it is not a
                      // UILabel, and CheckCanAddLocalizeToLabel tests IsAlive before it reads the
                      // label.
                      return UILocalize::CheckCanAddLocalizeToLabel(
                          dynamic_cast<const uikit::UILabel*>(targetLabel), igonreScrollView);
                  })
        .Function("ReplaceLF", &UILocalize::ReplaceLF)
        .Function("RestoreLF", &UILocalize::RestoreLF)
        .Method("OnLocalize", &UILocalize::OnLocalize)
        .Method("ReloadLabel", &UILocalize::ReloadLabel);
}

// Registers the per-language layout record and the three components declared with it. Of these,
// LcData alone gets a constructor here.
void Bind_LcLabel(lua::LuaState& state) {
    using GameFramework::LcData;
    using GameFramework::LcLabel;
    lua::Namespace(state, "GameFramework")
        .Class<LcData>("LcData")
        .Constructor<>()
        .Field("language", &LcData::language)
        .Field("position", &LcData::position)
        .Field("eulerAngles", &LcData::eulerAngles)
        .Field("scale", &LcData::scale)
        .Field("size", &LcData::size)
        .Field("depth", &LcData::depth)
        .Field("pivot", &LcData::pivot)
        .Field("fontSize", &LcData::fontSize)
        .Field("overflow", &LcData::overflow)
        .Field("alignment", &LcData::alignment)
        .Field("spacing", &LcData::spacing);
    // `widget` and `label` have getters and no setters. Each read fetches the current pointer and
    // casts it up to engine::Component, the base type under which scripts receive it.
    lua::Namespace(state, "GameFramework")
        .Class<LcLabel, engine::Component>("LcLabel")
        .Field("oldData", &LcLabel::oldData)
        .Field("controlledData", &LcLabel::controlledData)
        .Field("langIndex", &LcLabel::langIndex)
        .Field("lastShowIndex", &LcLabel::lastShowIndex)
        .Property("widget", [](const LcLabel& self) { return static_cast<engine::Component*>(self.widget.Get()); })
        .Property("label", [](const LcLabel& self) { return static_cast<engine::Component*>(self.label.Get()); })
        .Field("selectedMaskValue", &LcLabel::selectedMaskValue)
        .Field("selectLangs", &LcLabel::selectLangs)
        .Field("selectDatas", &LcLabel::selectDatas)
        .Field("dataDic", &LcLabel::dataDic);
    // This type and the next add no members of their own; scripts see them through the
    // engine::Component base.
    lua::Namespace(state, "GameFramework").Class<GameFramework::LcSprite, engine::Component>("LcSprite");
    lua::Namespace(state, "GameFramework").Class<GameFramework::LcTexture, engine::Component>("LcTexture");
}

}  // namespace citadel::localization

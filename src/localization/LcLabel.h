// Per-language layouts of a label, authored on its object template: LcData
// is one language's layout; LcLabel applies the current language's when the
// component awakes (only while enabled and once lastShowIndex was set), the
// "CN" layout (oldData) for a language without one. A language listed twice
// among selectDatas is logged and its first layout kept.
//
// LcSprite and LcTexture mark sprites and textures that have per-language
// pictures; they do nothing themselves.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Vector.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWidget.h"

namespace GameFramework {

struct LcData {
    std::string language;
    citadel::engine::Vector3 position;
    citadel::engine::Vector3 eulerAngles;
    citadel::engine::Vector3 scale = citadel::engine::Vector3::one();
    citadel::engine::Vector2 size{100.0f, 100.0f};
    std::int32_t depth = 0;
    citadel::uikit::UIPivot pivot = citadel::uikit::UIPivot::Center;
    std::int32_t fontSize = 16;
    citadel::uikit::UILabel::Overflow overflow = citadel::uikit::UILabel::Overflow::ShrinkContent;
    citadel::uikit::UILabel::Alignment alignment = citadel::uikit::UILabel::Alignment::Automatic;
    citadel::engine::Vector2 spacing;
};

class LcLabel : public citadel::engine::Component {
public:
    LcData oldData;
    LcData controlledData;
    std::int32_t langIndex = -1;
    std::int32_t lastShowIndex = -1;
    citadel::engine::Handle<citadel::uikit::UIWidget> widget;
    citadel::engine::Handle<citadel::uikit::UILabel> label;
    std::int32_t selectedMaskValue = 0;
    std::vector<std::string> selectLangs;
    std::vector<LcData> selectDatas;
    std::map<std::string, LcData> dataDic;

    // Applies `data` to the label, the widget and the object.
    void Apply(const LcData& data);

    std::shared_ptr<citadel::engine::Component> CopyForClone() const override;

protected:
    void Awake() override;

private:
    void BuildDataDic();
};

class LcSprite : public citadel::engine::Component {
public:
    std::shared_ptr<citadel::engine::Component> CopyForClone() const override {
        return CopyAs<LcSprite>([](LcSprite&) {});
    }
};

class LcTexture : public citadel::engine::Component {
public:
    std::shared_ptr<citadel::engine::Component> CopyForClone() const override {
        return CopyAs<LcTexture>([](LcTexture&) {});
    }
};

}  // namespace GameFramework

/*
 * Puts one language's layout on a label when its component awakes. Awake gathers the authored
 * layouts into dataDic, looks up the language LocalizeMgr reports and passes the match, or
 * oldData, to Apply. The choice is made in Awake, so a later language change does not by itself
 * move a label that is already awake.
 */
#include "localization/LcLabel.h"

#include <algorithm>

#include "diagnostics/Logger.h"
#include "localization/LocalizeMgr.h"
#include "platform/engine/GameObject.h"

namespace GameFramework {

void LcLabel::BuildDataDic() {
    dataDic.clear();
    // Goes in first, so oldData wins over a "CN" entry in selectDatas, which is then logged as a
    // second listing.
    dataDic.emplace(std::string(LocalizeMgr::CN_Lang), oldData);
    for (const LcData& data : selectDatas) {
        // A language listed twice keeps its first layout instead of failing
        // the whole label.
        if (!dataDic.emplace(data.language, data).second)
            Logger::LogError("LcLabel: language {0} is listed twice on {1}; the first layout is kept", data.language,
                             name());
    }
}

void LcLabel::Awake() {
    if (!enabled() || lastShowIndex == -1) return;
    const std::string& language = LocalizeMgr::CurLocalize();
    Logger::Log("LcLabel Awake " + language);
    widget = gameObject()->GetComponent<citadel::uikit::UIWidget>();
    label = gameObject()->GetComponent<citadel::uikit::UILabel>();
    BuildDataDic();
    if (const auto it = dataDic.find(language); it != dataDic.end()) {
        const auto at = std::find(selectLangs.begin(), selectLangs.end(), language);
        // langIndex is the place in selectLangs, a list separate from the layouts: a language with
        // a layout but missing there gives -1.
        langIndex = at == selectLangs.end() ? -1 : static_cast<std::int32_t>(at - selectLangs.begin());
        Apply(it->second);
    } else {
        langIndex = 0;
        Apply(oldData);
    }
}

void LcLabel::Apply(const LcData& data) {
    if (citadel::uikit::UILabel* l = label.Get()) {
        l->SetFontSize(data.fontSize);
        l->SetOverflowMethod(data.overflow);
        l->SetAlignment(data.alignment);
        // The casts drop the fraction: 2.9 becomes 2 and -1.5 becomes -1.
        l->SetSpacingX(static_cast<int>(data.spacing.x));
        l->SetSpacingY(static_cast<int>(data.spacing.y));
    }
    if (citadel::uikit::UIWidget* w = widget.Get()) {
        w->SetPivot(data.pivot);
        w->SetWidth(static_cast<int>(data.size.x));
        w->SetHeight(static_cast<int>(data.size.y));
        w->SetDepth(data.depth);
    }
    citadel::engine::Transform* t = transform();
    t->SetLocalPosition(data.position);
    t->SetEulerAngles(data.eulerAngles);
    t->SetLocalScale(data.scale);
}

std::shared_ptr<citadel::engine::Component> LcLabel::CopyForClone() const {
    // dataDic, langIndex, widget and label are left out because the clone's own Awake fills them
    // from its own object.
    return CopyAs<LcLabel>([this](LcLabel& copy) {
        copy.oldData = oldData;
        copy.controlledData = controlledData;
        copy.lastShowIndex = lastShowIndex;
        copy.selectedMaskValue = selectedMaskValue;
        copy.selectLangs = selectLangs;
        copy.selectDatas = selectDatas;
    });
}

}  // namespace GameFramework

#include "platform/ui/UIDrawCall.h"

#include "platform/ui/UIPanel.h"
#include "platform/ui/UIWidget.h"

namespace citadel::uikit {

std::vector<UIWidget*> UIDrawCall::widgets() const {
    std::vector<UIWidget*> out;
    out.reserve(_widgets.size());
    for (const auto& h : _widgets) out.push_back(h.Get());
    return out;
}

void UIDrawCall::Render() {
    if (!_onRender) return;
    // The hook may replace itself; run a copy.
    const RenderHook hook = _onRender;
    hook(*this);
}

}  // namespace citadel::uikit

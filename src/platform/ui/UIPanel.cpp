#include "platform/ui/UIPanel.h"

#include "platform/engine/Transform.h"
#include "platform/ui/UIRoot.h"

namespace citadel::uikit {

engine::Vector2 UIPanel::GetViewSize() const {
    if (_clipping != Clipping::None) return {_baseClipRegion.z, _baseClipRegion.w};
    const UIRoot* r = root();
    return UIRoot::screenSize() * (r ? r->pixelSizeAdjustment() : 1.0f);
}

engine::Vector4 UIPanel::finalClipRegion() const {
    const engine::Vector2 size = GetViewSize();
    if (_clipping == Clipping::None) return {0.0f, 0.0f, size.x, size.y};
    return {_baseClipRegion.x + _clipOffset.x, _baseClipRegion.y + _clipOffset.y, size.x, size.y};
}

UIRoot* UIPanel::root() const { return UIRoot::FindAbove(transform()); }

std::shared_ptr<engine::Component> UIPanel::CopyForClone() const {
    return CopyAs<UIPanel>([this](UIPanel& copy) {
        copy._depth = _depth;
        copy._clipping = _clipping;
        copy._baseClipRegion = _baseClipRegion;
        copy._clipOffset = _clipOffset;
        copy._clipSoftness = _clipSoftness;
    });
}

}  // namespace citadel::uikit

// A panel: the part of a UI hierarchy drawn together, optionally clipped to
// a rectangle. The clip region is kept in the panel's own units as a centre
// and a size; the clip offset moves it (a scroll view moves the panel one way
// and the offset the other, so the visible window stays put while the
// content scrolls).
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"

namespace citadel::uikit {

class UIRoot;

class UIPanel final : public engine::Component {
public:
    // None: shows everything. SoftClip: clips to the region, fading over the
    // softness at its edges.
    enum class Clipping { None, SoftClip };

    // Draw order among panels: higher draws later (on top).
    int depth() const { return _depth; }
    void SetDepth(int depth) { _depth = depth; }
    Clipping clipping() const { return _clipping; }
    void SetClipping(Clipping clipping) { _clipping = clipping; }
    // (centre x, centre y, width, height) before the offset; 300 x 200 around
    // the origin until set.
    engine::Vector4 baseClipRegion() const { return _baseClipRegion; }
    void SetBaseClipRegion(engine::Vector4 region) { _baseClipRegion = region; }
    engine::Vector2 clipOffset() const { return _clipOffset; }
    void SetClipOffset(engine::Vector2 offset) { _clipOffset = offset; }
    // The width of the faded border along x and y.
    engine::Vector2 clipSoftness() const { return _clipSoftness; }
    void SetClipSoftness(engine::Vector2 softness) { _clipSoftness = softness; }

    // The size of what the panel shows: the clip region's size when it
    // clips, otherwise the screen in UI units (the screen's size times the
    // root's pixel size adjustment; pixels when there is no root).
    engine::Vector2 GetViewSize() const;
    // The region in force: (centre x + offset x, centre y + offset y, width,
    // height) when clipping, (0, 0, view size) otherwise.
    engine::Vector4 finalClipRegion() const;
    // The root above the panel (see UIRoot::FindAbove); nullptr when none.
    UIRoot* root() const;

    std::shared_ptr<engine::Component> CopyForClone() const override;

private:
    int _depth = 0;
    Clipping _clipping = Clipping::None;
    engine::Vector4 _baseClipRegion{0.0f, 0.0f, 300.0f, 200.0f};
    engine::Vector2 _clipOffset;
    engine::Vector2 _clipSoftness{4.0f, 4.0f};
};

}  // namespace citadel::uikit

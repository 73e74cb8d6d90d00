// A panel: the part of a UI hierarchy drawn together, optionally clipped to
// a rectangle. The clip region is kept in the panel's own units as a centre
// and a size; the clip offset moves it (a scroll view moves the panel one way
// and the offset the other, so the visible window stays put while the
// content scrolls).
//
// Drawing. A panel knows the enabled widgets it draws (those whose nearest
// panel it is). Once a frame, in late update, every panel with a changed
// widget rebuilds its draw calls: its widgets sorted by depth (ties in
// creation order), consecutive widgets with the same material and texture
// batched into one draw call, each draw call numbered from the panel's
// starting render queue. Only changed widgets are refilled; panels without
// changes keep their draw calls (and their identity). Panels draw in
// rising depth, ties in creation order. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"

namespace citadel::uikit {

class UIDrawCall;
class UIRoot;
class UIWidget;

class UIPanel final : public engine::Component {
public:
    // None: shows everything. SoftClip: clips to the region, fading over the
    // softness at its edges.
    enum class Clipping { None, SoftClip };

    UIPanel();
    ~UIPanel() override;

    Clipping clipping() const { return _clipping; }
    void SetClipping(Clipping clipping);
    // (centre x, centre y, width, height) before the offset; 300 x 200 around
    // the origin until set.
    engine::Vector4 baseClipRegion() const { return _baseClipRegion; }
    void SetBaseClipRegion(engine::Vector4 region);
    engine::Vector2 clipOffset() const { return _clipOffset; }
    void SetClipOffset(engine::Vector2 offset);
    // The width of the faded border along x and y.
    engine::Vector2 clipSoftness() const { return _clipSoftness; }
    void SetClipSoftness(engine::Vector2 softness);

    // The size of what the panel shows: the clip region's size when it
    // clips, otherwise the screen in UI units (the screen's size times the
    // root's pixel size adjustment; pixels when there is no root).
    engine::Vector2 GetViewSize() const;
    // The region in force: (centre x + offset x, centre y + offset y, width,
    // height) when clipping, (0, 0, view size) otherwise.
    engine::Vector4 finalClipRegion() const;
    // The root above the panel (see UIRoot::FindAbove); nullptr when none.
    UIRoot* root() const;

    // Order among panels: lower depth draws first; 0 until set.
    int depth() const { return _depth; }
    void SetDepth(int depth);
    // The sorting order of its draw calls; 0 until set.
    int sortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order);
    // The render queue of its first draw call (the next get +1 each); 3000
    // until set.
    int startingRenderQueue() const { return _startingRenderQueue; }
    void SetStartingRenderQueue(int queue);
    // 1 until set, clamped to [0, 1]. The final alpha multiplies in the
    // final alpha of the nearest panel above.
    float alpha() const { return _alpha; }
    void SetAlpha(float alpha);
    float finalAlpha() const;

    // Whether any part of a world-space quad (corners as UIWidget gives
    // them) lies inside the clip region; always true without clipping.
    bool IsVisible(const std::array<engine::Vector3, 4>& worldCorners) const;
    // Whether a world point lies inside the clip region (edges included);
    // always true without clipping. This is the hit test's clip check.
    bool IsVisible(engine::Vector3 worldPoint) const;
    bool IsVisible(const UIWidget& widget) const;

    // The enabled widgets this panel draws, in the order they joined.
    std::vector<UIWidget*> widgets() const;
    // The draw calls of the last rebuild, in drawing order.
    const std::vector<std::shared_ptr<UIDrawCall>>& drawCalls() const { return _drawCalls; }
    // Marks the panel for a rebuild at the next update.
    void SetDirty() { _dirty = true; }
    // Rebuilds now when something changed; `force` refills every widget.
    void Refresh(bool force = false);
    // How many times this panel rebuilt its draw calls.
    std::uint64_t rebuildCount() const { return _rebuildCount; }

    // Every enabled panel in drawing order (see above).
    static std::vector<UIPanel*> list();
    // Rebuilds every panel that changed (what late update does once a
    // frame); `force` rebuilds all of them from scratch.
    static void UpdateAll(bool force = false);

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    friend class UIWidget;

    void Add(UIWidget& widget);
    void Remove(UIWidget& widget);
    // Checks every widget's placement and flags; true when any changed.
    bool CollectChanges();
    void Rebuild(bool force);
    void MarkWidgetsChanged();
    void TellWidgetsBelow();

    Clipping _clipping = Clipping::None;
    engine::Vector4 _baseClipRegion{0.0f, 0.0f, 300.0f, 200.0f};
    engine::Vector2 _clipOffset;
    engine::Vector2 _clipSoftness{4.0f, 4.0f};
    int _depth = 0;
    int _sortingOrder = 0;
    int _startingRenderQueue = 3000;
    float _alpha = 1.0f;

    std::uint64_t _creationOrder;
    std::vector<engine::Handle<UIWidget>> _widgets;
    std::vector<std::shared_ptr<UIDrawCall>> _drawCalls;
    bool _dirty = true;
    bool _clipChanged = true;
    std::int64_t _lastUpdateFrame = -1;
    std::uint64_t _rebuildCount = 0;
};

}  // namespace citadel::uikit

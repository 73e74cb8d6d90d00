/*
 * Puts a panel's widgets in depth order and merges their geometry into draw calls. Widgets come
 * and go through Add and Remove, and many changes just raise _dirty or _clipChanged, to be acted
 * on later. In LateUpdate one panel refreshes the enabled ones in drawing order: Refresh lets
 * CollectChanges look for changed widgets and calls Rebuild if there is a reason. OnEnable and
 * OnDisable keep the shared list of enabled panels and let affected widgets find their panel anew.
 * Both lists hold handles, so entries that have gone empty are dropped along the way.
 */
#include "platform/ui/UIPanel.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIDrawCall.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UIWidget.h"

namespace citadel::uikit {
namespace {

std::uint64_t NextCreationOrder() {
    static std::uint64_t next = 0;
    return ++next;
}

std::vector<engine::Handle<UIPanel>>& Enabled() {
    // Entries can be empty once a panel is gone; list() prunes them and sorts, so walk the panels
    // through that.
    static std::vector<engine::Handle<UIPanel>> panels;
    return panels;
}

bool SameBatch(const UIWidget& a, const UIWidget& b) {
    return a.material() == b.material() && a.mainTexture() == b.mainTexture();
}

}  // namespace

UIPanel::UIPanel() : _creationOrder(NextCreationOrder()) {}
UIPanel::~UIPanel() = default;

// Raises the flag even for an equal value, as the next three setters do. The next Refresh then
// rebuilds the draw calls, while unchanged widgets keep their geometry.
void UIPanel::SetClipping(Clipping clipping) {
    _clipping = clipping;
    _clipChanged = true;
}

void UIPanel::SetBaseClipRegion(engine::Vector4 region) {
    _baseClipRegion = region;
    _clipChanged = true;
}

void UIPanel::SetClipOffset(engine::Vector2 offset) {
    _clipOffset = offset;
    _clipChanged = true;
}

void UIPanel::SetClipSoftness(engine::Vector2 softness) {
    _clipSoftness = softness;
    _clipChanged = true;
}

engine::Vector2 UIPanel::GetViewSize() const {
    if (_clipping != Clipping::None) return {_baseClipRegion.z, _baseClipRegion.w};
    const UIRoot* r = root();
    // Converts pixels to the root's units: a screen of 1920 by 1080 with an adjustment of 0.5
    // gives 960 by 540. Without a root, pixels count as units.
    return UIRoot::screenSize() * (r ? r->pixelSizeAdjustment() : 1.0f);
}

engine::Vector4 UIPanel::finalClipRegion() const {
    const engine::Vector2 size = GetViewSize();
    // In both results x and y are the centre and z and w the full size. Without clipping, the base
    // region and the offset play no part.
    if (_clipping == Clipping::None) return {0.0f, 0.0f, size.x, size.y};
    return {_baseClipRegion.x + _clipOffset.x, _baseClipRegion.y + _clipOffset.y, size.x, size.y};
}

UIRoot* UIPanel::root() const { return UIRoot::FindAbove(transform()); }

// Needs no flag: draw calls do not store the depth, and list() reads it afresh when it sorts.
void UIPanel::SetDepth(int depth) { _depth = depth; }

void UIPanel::SetSortingOrder(int order) {
    if (order == _sortingOrder) return;
    _sortingOrder = order;
    // Draw calls hold a copy of this value, so they have to be rebuilt; _clipChanged serves as the
    // signal for that, here and for the render queue.
    _clipChanged = true;
}

void UIPanel::SetStartingRenderQueue(int queue) {
    if (queue == _startingRenderQueue) return;
    _startingRenderQueue = queue;
    _clipChanged = true;
}

void UIPanel::SetAlpha(float alpha) {
    alpha = engine::MathUtil::Clamp01(alpha);
    if (alpha == _alpha) return;
    _alpha = alpha;
    // Panels below take this alpha into theirs.
    for (UIPanel* p : gameObject()->GetComponentsInChildren<UIPanel>(true)) p->MarkWidgetsChanged();
}

float UIPanel::finalAlpha() const {
    // Stops at the nearest panel above, which continues upwards itself, so the result is a product
    // along the chain: 0.5 under 0.5 under 1 gives 0.25.
    for (const engine::Transform* t = transform()->parent(); t; t = t->parent())
        if (const auto* above = t->gameObject()->GetComponent<UIPanel>()) return _alpha * above->finalAlpha();
    return _alpha;
}

bool UIPanel::IsVisible(const std::array<engine::Vector3, 4>& worldCorners) const {
    if (_clipping == Clipping::None) return true;
    const engine::Vector4 clip = finalClipRegion();
    const engine::Matrix4x4 toLocal = transform()->worldToLocalMatrix();
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    // Builds a box around the corners in the panel's space, seeded by the first corner. A rotated
    // widget is judged by this box and can count as visible when just an empty corner of it
    // overlaps the region.
    for (std::size_t i = 0; i < worldCorners.size(); ++i) {
        const engine::Vector3 p = toLocal.MultiplyPoint3x4(worldCorners[i]);
        minX = i ? std::min(minX, p.x) : p.x;
        maxX = i ? std::max(maxX, p.x) : p.x;
        minY = i ? std::min(minY, p.y) : p.y;
        maxY = i ? std::max(maxY, p.y) : p.y;
    }
    const float hw = clip.z * 0.5f, hh = clip.w * 0.5f;
    // Touching does not count: with a region 200 wide around 0, a widget from 100 to 150 fails.
    // The point test below includes the edge, so a point at 100 passes.
    return maxX > clip.x - hw && minX < clip.x + hw && maxY > clip.y - hh && minY < clip.y + hh;
}

bool UIPanel::IsVisible(engine::Vector3 worldPoint) const {
    if (_clipping == Clipping::None) return true;
    const engine::Vector4 clip = finalClipRegion();
    const engine::Vector3 p = transform()->InverseTransformPoint(worldPoint);
    return p.x >= clip.x - clip.z * 0.5f && p.x <= clip.x + clip.z * 0.5f && p.y >= clip.y - clip.w * 0.5f &&
           p.y <= clip.y + clip.w * 0.5f;
}

bool UIPanel::IsVisible(const UIWidget& widget) const { return IsVisible(widget.worldCorners()); }

std::vector<UIWidget*> UIPanel::widgets() const {
    std::vector<UIWidget*> out;
    out.reserve(_widgets.size());
    for (const auto& h : _widgets)
        if (UIWidget* w = h.Get()) out.push_back(w);
    return out;
}

void UIPanel::Refresh(bool force) {
    // CollectChanges stands before the flags because it also hands widgets over to other panels,
    // which has to happen even when _dirty is already set. A forced refresh skips it.
    if (force || CollectChanges() || _dirty || _clipChanged) Rebuild(force);
}

std::vector<UIPanel*> UIPanel::list() {
    auto& all = Enabled();
    std::erase_if(all, [](const engine::Handle<UIPanel>& h) { return !h; });
    std::vector<UIPanel*> panels;
    panels.reserve(all.size());
    for (const auto& h : all) panels.push_back(h.Get());
    // Creation order is unique, so panels of equal depth keep the same order whenever they were
    // enabled.
    std::stable_sort(panels.begin(), panels.end(), [](const UIPanel* a, const UIPanel* b) {
        return a->_depth != b->_depth ? a->_depth < b->_depth : a->_creationOrder < b->_creationOrder;
    });
    return panels;
}

void UIPanel::UpdateAll(bool force) {
    for (UIPanel* p : list()) p->Refresh(force);
}

std::shared_ptr<engine::Component> UIPanel::CopyForClone() const {
    // Widgets and draw calls are left out: the copy finds widgets of its own when it is enabled.
    return CopyAs<UIPanel>([this](UIPanel& copy) {
        copy._depth = _depth;
        copy._clipping = _clipping;
        copy._baseClipRegion = _baseClipRegion;
        copy._clipOffset = _clipOffset;
        copy._clipSoftness = _clipSoftness;
        copy._depth = _depth;
        copy._sortingOrder = _sortingOrder;
        copy._startingRenderQueue = _startingRenderQueue;
        copy._alpha = _alpha;
    });
}

void UIPanel::OnEnable() {
    auto& all = Enabled();
    std::erase_if(all, [](const engine::Handle<UIPanel>& h) { return !h; });
    all.emplace_back(this);
    TellWidgetsBelow();
    _dirty = true;
}

void UIPanel::OnDisable() {
    const engine::Handle<UIPanel> self(this);
    std::erase_if(Enabled(), [&](const engine::Handle<UIPanel>& h) { return !h || h == self; });
    // Its widgets go to the panel above, if any; the engine disables the
    // widgets of a switched-off object first, so those are gone already.
    const auto mine = widgets();
    // Emptied before the loop, which runs over a copy, because ParentHasChanged can change what is
    // attached where.
    _widgets.clear();
    _drawCalls.clear();
    for (UIWidget* w : mine) w->ParentHasChanged();
}

void UIPanel::LateUpdate() {
    // The first panel to get its late update of a frame rebuilds them all,
    // in drawing order.
    const std::int64_t frame = engine::Time::frameCount();
    if (_lastUpdateFrame == frame) return;  // an earlier panel did this frame's pass
    for (UIPanel* p : list()) {
        if (p->_lastUpdateFrame == frame) continue;
        p->_lastUpdateFrame = frame;
        p->Refresh();
    }
}

void UIPanel::Add(UIWidget& widget) {
    _widgets.emplace_back(&widget);
    _dirty = true;
}

void UIPanel::Remove(UIWidget& widget) {
    const engine::Handle<UIWidget> h(&widget);
    std::erase_if(_widgets, [&](const engine::Handle<UIWidget>& x) { return x == h; });
    _dirty = true;
}

// Does not stop at the first change, since later widgets may still have to be handed over to
// another panel.
bool UIPanel::CollectChanges() {
    bool any = false;
    for (std::size_t i = 0; i < _widgets.size(); ++i) {
        UIWidget* w = _widgets[i].Get();
        if (!w) {
            any = true;
            continue;
        }
        if (w->_changed) {
            any = true;
            continue;
        }
        const std::uint64_t key = w->PlacementKey(*this);
        if (key == w->_placementKey) continue;
        any = true;
        // Something between it and this panel moved or was re-parented:
        // it may belong to another panel now.
        w->_panelKnown = false;
        if (w->panel() != this) {
            w->ParentHasChanged();
            // The next widget has slid into this slot, so the index steps back to visit it. At 0
            // the unsigned index wraps around and the loop's ++i brings it back to 0.
            --i;  // the widget left the list
        }
    }
    return any;
}

void UIPanel::Rebuild(bool force) {
    std::erase_if(_widgets, [](const engine::Handle<UIWidget>& h) { return !h; });
    std::vector<UIWidget*> order = widgets();
    std::stable_sort(order.begin(), order.end(), [](const UIWidget* a, const UIWidget* b) {
        return a->_depth != b->_depth ? a->_depth < b->_depth : a->_creationOrder < b->_creationOrder;
    });
    // Filling can be limited to changed widgets because each keeps its geometry; the draw calls
    // below are put together again from all of it.
    for (UIWidget* w : order)
        if (force || w->hasChanged()) w->Fill(*this);

    const engine::Vector4 clip = finalClipRegion();
    std::size_t used = 0;
    UIWidget* previous = nullptr;
    for (UIWidget* w : order) {
        // Widgets with nothing to draw leave previous alone, so they do not split a batch.
        if (w->_geometry.empty()) {
            w->_drawCall.reset();
            continue;
        }
        // Joins neighbours in depth order and no others: textures A, A, B give two draw calls, but
        // A, B, A give three, since merging the A's would change what covers what.
        if (!previous || !SameBatch(*previous, *w)) {
            // Draw calls are reused by position, so hooks set on them stay.
            if (used == _drawCalls.size()) _drawCalls.push_back(std::make_shared<UIDrawCall>());
            UIDrawCall& dc = *_drawCalls[used];
            // Counts up to keep the calls in order: from a starting queue of 3000, the third call
            // gets 3002.
            dc._renderQueue = _startingRenderQueue + static_cast<int>(used);
            dc._sortingOrder = _sortingOrder;
            dc._clipRegion = clip;
            dc._clipSoftness = _clipSoftness;
            dc._clips = _clipping != Clipping::None;
            dc._material = w->material();
            dc._texture = w->mainTexture();
            dc._panel = this;
            // A reused call still holds the widgets and geometry of the last rebuild.
            dc._widgets.clear();
            dc._geometry.Clear();
            ++used;
        }
        const std::shared_ptr<UIDrawCall>& dc = _drawCalls[used - 1];
        dc->_widgets.emplace_back(w);
        dc->_geometry.vertices.insert(dc->_geometry.vertices.end(), w->_geometry.vertices.begin(),
                                      w->_geometry.vertices.end());
        dc->_geometry.glyphRuns.insert(dc->_geometry.glyphRuns.end(), w->_geometry.glyphRuns.begin(),
                                       w->_geometry.glyphRuns.end());
        w->_drawCall = dc;
        previous = w;
    }
    _drawCalls.resize(used);
    _dirty = false;
    _clipChanged = false;
    ++_rebuildCount;
}

void UIPanel::MarkWidgetsChanged() {
    for (const auto& h : _widgets)
        if (UIWidget* w = h.Get()) w->_changed = true;
    _dirty = true;
}

// Clearing _panelKnown makes panel() look again. Widgets whose panel is still the one they are
// attached to, such as those of a nested panel, stay where they are.
void UIPanel::TellWidgetsBelow() {
    for (UIWidget* w : gameObject()->GetComponentsInChildren<UIWidget>(false)) {
        w->_panelKnown = false;
        if (w->activeAndEnabled() && w->_attachedTo.Get() != w->panel()) w->ParentHasChanged();
    }
}

}  // namespace citadel::uikit

/*
 * Keeps a widget's rectangle, colour and anchors, and tracks when its panel has to refill it.
 * Setters go through MarkAsChanged, which flags the widget and dirties the panel it is attached
 * to; moves show up as a different PlacementKey. OnEnable attaches to the nearest enabled panel,
 * Update attaches late if needed and then applies the anchors, and OnDisable detaches. Fill runs
 * OnFill in local units, applies the inherited alpha, brings the result into panel space and
 * records the key that hasChanged compares.
 */
#include "platform/ui/UIWidget.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIPanel.h"

namespace citadel::uikit {
namespace {

std::uint64_t NextCreationOrder() {
    static std::uint64_t next = 0;
    return ++next;
}

// The first widget or panel above `t` (not on `t` itself).
const engine::Component* ParentRect(const engine::Transform* t) {
    for (const engine::Transform* p = t->parent(); p; p = p->parent()) {
        if (const auto* w = p->gameObject()->GetComponent<UIWidget>()) return w;
        if (const auto* panel = p->gameObject()->GetComponent<UIPanel>()) return panel;
    }
    return nullptr;
}

// The nearest switched-on panel; a switched-off one draws nothing, and its
// widgets go to the panel above it.
UIPanel* FindPanel(const engine::Transform* from) {
    for (const engine::Transform* t = from; t; t = t->parent())
        if (UIPanel* p = t->gameObject()->GetComponent<UIPanel>(); p && p->enabled()) return p;
    return nullptr;
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
float Round(float v) { return std::nearbyint(v); }

}  // namespace

UIWidget::UIWidget() : _creationOrder(NextCreationOrder()) {}
UIWidget::~UIWidget() = default;

void UIWidget::SetWidth(int width) {
    width = std::max(width, 0);
    if (width == _width) return;
    _width = width;
    MarkAsChanged();
}

void UIWidget::SetHeight(int height) {
    height = std::max(height, 0);
    if (height == _height) return;
    _height = height;
    MarkAsChanged();
}

void UIWidget::SetPivot(UIPivot pivot) {
    if (pivot == _pivot) return;
    _pivot = pivot;
    MarkAsChanged();
}

engine::Vector2 UIWidget::pivotOffset() const {
    // Relies on UIPivot's reading order, three to a row. Right is 5, so column 2 and row 1, which
    // gives (1, 0.5); reordering the enum would break this.
    const int i = static_cast<int>(_pivot);
    const int column = i % 3;
    const int row = i / 3;  // 0 top, 1 middle, 2 bottom
    return {static_cast<float>(column) * 0.5f, 1.0f - static_cast<float>(row) * 0.5f};
}

void UIWidget::SetDepth(int depth) {
    if (depth == _depth) return;
    _depth = depth;
    MarkAsChanged();
}

void UIWidget::SetColor(engine::Color color) {
    if (color == _color) return;
    // Descendants multiply this alpha into their own vertices when filled, so they need a refill
    // too. The other colour channels are not inherited and concern this widget alone.
    const bool alphaChanged = color.a != _color.a;
    _color = color;
    MarkAsChanged();
    if (alphaChanged) MarkChildrenChanged();
}

void UIWidget::SetAlpha(float alpha) {
    engine::Color c = _color;
    c.a = alpha;
    SetColor(c);
}

float UIWidget::finalAlpha() const { return _color.a * parentAlpha(); }

float UIWidget::parentAlpha() const {
    const engine::Component* parent = ParentRect(transform());
    // ParentRect starts above this object, so a panel on the object itself is looked up separately
    // and takes precedence over whatever was found higher.
    if (const auto* panelHere = gameObject()->GetComponent<UIPanel>()) parent = panelHere;
    if (const auto* w = dynamic_cast<const UIWidget*>(parent)) return w->finalAlpha();
    if (const auto* p = dynamic_cast<const UIPanel*>(parent)) return p->finalAlpha();
    return 1.0f;
}

engine::Vector4 UIWidget::localRect() const {
    const engine::Vector2 po = pivotOffset();
    // With a centre pivot and a size of 100 x 40 this gives left -50 and bottom -20, hence right
    // 50 and top 20.
    const float left = -po.x * static_cast<float>(_width);
    const float bottom = -po.y * static_cast<float>(_height);
    return {left, bottom, left + static_cast<float>(_width), bottom + static_cast<float>(_height)};
}

std::array<engine::Vector3, 4> UIWidget::localCorners() const {
    const engine::Vector4 r = localRect();
    return {engine::Vector3{r.x, r.y, 0}, {r.x, r.w, 0}, {r.z, r.w, 0}, {r.z, r.y, 0}};
}

std::array<engine::Vector3, 4> UIWidget::worldCorners() const {
    auto corners = localCorners();
    const engine::Matrix4x4 m = transform()->localToWorldMatrix();
    for (auto& c : corners) c = m.MultiplyPoint3x4(c);
    return corners;
}

engine::Vector3 UIWidget::localCenter() const {
    const engine::Vector4 r = localRect();
    return {(r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f, 0.0f};
}

// _panel is only the lookup cache; _attachedTo is the panel this widget was really added to. The
// two may differ until AttachToPanel or ParentHasChanged brings them together.
UIPanel* UIWidget::panel() const {
    if (_panelKnown) {
        UIPanel* cached = _panel.Get();
        // The cache holds while nothing between the widget and its panel
        // was re-parented (a new panel in between tells its widgets).
        if (!cached) {
            // A cached "no panel" is trusted while the direct parent is the same. Moves higher up
            // don't show here, which is why Update and ParentHasChanged clear _panelKnown before
            // asking.
            if (_panelParent.Get() == transform()->parent()) return nullptr;
        } else if (PlacementKey(*cached) != 0 && transform()->parent() == _panelParent.Get()) {
            return cached;
        }
    }
    UIPanel* found = FindPanel(transform());
    _panel = found;
    _panelParent = transform()->parent();
    _panelKnown = true;
    return found;
}

void UIWidget::ParentHasChanged() {
    // Cleared before panel() is called, or the comparison below could be made with the old cached
    // answer.
    _panelKnown = false;
    if (_attachedTo.Get() != panel()) {
        DetachFromPanel();
        if (activeAndEnabled()) AttachToPanel();
    }
    MarkAsChanged();
}

void UIWidget::SetAnchor(Side side, UIWidget* target, float relative, int absolute) {
    // A widget can't follow itself: naming it as its own target leaves the side free.
    _anchors[static_cast<int>(side)] = UIAnchor{engine::Handle<UIWidget>(target == this ? nullptr : target),
                                                relative, absolute};
    MarkAsChanged();
}

// Offsets count towards right and top, so an inset needs negative values there: for a target from
// 0 to 200, left 10 and right -10 give a widget from 10 to 190.
void UIWidget::SetAnchor(UIWidget* target, int left, int bottom, int right, int top) {
    SetAnchor(Side::Left, target, 0.0f, left);
    SetAnchor(Side::Bottom, target, 0.0f, bottom);
    SetAnchor(Side::Right, target, 1.0f, right);
    SetAnchor(Side::Top, target, 1.0f, top);
}

void UIWidget::ResetAnchors() {
    for (auto& a : _anchors) a = UIAnchor{};
}

bool UIWidget::isAnchored() const {
    return std::any_of(_anchors.begin(), _anchors.end(), [](const UIAnchor& a) { return a.isSet(); });
}

void UIWidget::UpdateAnchors() {
    if (!isAnchored()) return;
    engine::Transform* t = transform();
    engine::Transform* parent = t->parent();
    // Everything is worked out in the parent's space, where the widget's
    // local position lives.
    auto toParent = [&](engine::Vector3 world) { return parent ? parent->InverseTransformPoint(world) : world; };
    const engine::Vector4 own = localRect();
    const engine::Vector3 pos = t->localPosition();
    const engine::Vector3 scale = t->localScale();
    // Indexed like Side: left, bottom, right, top. Starting from the present edges means a side
    // without a target stays on its current line.
    float edges[4] = {pos.x + own.x * scale.x, pos.y + own.y * scale.y, pos.x + own.z * scale.x,
                      pos.y + own.w * scale.y};
    for (int side = 0; side < 4; ++side) {
        const UIAnchor& a = _anchors[static_cast<std::size_t>(side)];
        const UIWidget* target = a.target.Get();
        if (!target) continue;
        // Corners 0 and 2 are bottom-left and top-right, enough to give both ends of either axis
        // once in the parent's space.
        const auto wc = target->worldCorners();
        const engine::Vector3 bl = toParent(wc[0]);
        const engine::Vector3 tr = toParent(wc[2]);
        const bool horizontal = side == 0 || side == 2;
        const float lo = horizontal ? bl.x : bl.y;
        const float hi = horizontal ? tr.x : tr.y;
        // For a target side running from 0 to 200, relative 0.5 and absolute 10 put the edge at
        // 110.
        edges[side] = lo + (hi - lo) * a.relative + static_cast<float>(a.absolute);
    }
    // Edges are in the parent's units and sizes in the widget's own, so the scale is divided out;
    // 1 stands in for a zero scale to avoid dividing by zero.
    const float sx = scale.x != 0.0f ? scale.x : 1.0f;
    const float sy = scale.y != 0.0f ? scale.y : 1.0f;
    const int w = static_cast<int>(Round((edges[2] - edges[0]) / sx));
    const int h = static_cast<int>(Round((edges[3] - edges[1]) / sy));
    const engine::Vector2 po = pivotOffset();
    // The origin lies at the pivot, not at the corner: edges 10 and 110 with scale 1 and a centre
    // pivot give width 100 and x 60. Crossed edges give a negative size, taken as 0 here just as
    // SetWidth and SetHeight do.
    const engine::Vector3 newPos{edges[0] + po.x * static_cast<float>(std::max(w, 0)) * sx,
                                 edges[1] + po.y * static_cast<float>(std::max(h, 0)) * sy, pos.z};
    // A widget already on its lines leaves its transform alone, as the setters below do with an
    // equal size.
    if (newPos != pos) t->SetLocalPosition(newPos);
    SetWidth(w);
    SetHeight(h);
}

void UIWidget::MarkAsChanged() {
    _changed = true;
    // With no panel attached only the flag is kept; attaching sets it again anyway.
    if (UIPanel* p = _attachedTo.Get()) p->SetDirty();
}

bool UIWidget::hasChanged() const {
    const UIPanel* p = _attachedTo.Get();
    // A widget without a panel counts as changed. The key comparison catches moves and
    // re-parenting, which never pass through MarkAsChanged.
    return _changed || !p || PlacementKey(*p) != _placementKey;
}

void UIWidget::MakePixelPerfect() {
    engine::Transform* t = transform();
    const engine::Vector3 p = t->localPosition();
    t->SetLocalPosition({Round(p.x), Round(p.y), Round(p.z)});
    const engine::Vector3 s = t->localScale();
    // A scale that would round to 0 becomes 1 so that the widget doesn't collapse: 0.4 gives 1,
    // while 1.6 gives 2.
    t->SetLocalScale({Round(s.x) != 0.0f ? Round(s.x) : 1.0f, Round(s.y) != 0.0f ? Round(s.y) : 1.0f, 1.0f});
}

engine::Vector3 UIWidget::colliderCenter() const { return localCenter(); }

engine::Vector3 UIWidget::colliderSize() const {
    return {static_cast<float>(_width), static_cast<float>(_height), 0.0f};
}

void UIWidget::ResizeCollider(engine::BoxCollider& collider) const {
    collider.center = colliderCenter();
    collider.size = colliderSize();
}

// Panel links, cached geometry, creation order and running tweens stay behind, as they belong to
// one instance. The copied anchors still name the original's targets until RemapReferences runs.
void UIWidget::CopyWidgetInto(UIWidget& copy) const {
    copy._width = _width;
    copy._height = _height;
    copy._pivot = _pivot;
    copy._depth = _depth;
    copy._color = _color;
    copy._anchors = _anchors;
}

std::shared_ptr<engine::Component> UIWidget::CopyForClone() const {
    return CopyAs<UIWidget>([this](UIWidget& copy) { CopyWidgetInto(copy); });
}

void UIWidget::RemapReferences(const engine::CloneMap& map) {
    for (auto& a : _anchors) a.target = map.Map(a.target);
}

void UIWidget::OnEnable() {
    _panelKnown = false;
    AttachToPanel();
}

void UIWidget::OnDisable() { DetachFromPanel(); }

void UIWidget::Update() {
    // A widget made outside any panel and put under one later has no panel
    // to notice the move for it.
    if (!_attachedTo) {
        _panelKnown = false;
        AttachToPanel();
    }
    UpdateAnchors();
}

std::uint64_t UIWidget::PlacementKey(const UIPanel& p) const {
    // FNV-style mixing of each transform's identity and change stamp, from
    // the widget up to its panel's object; 0 when the panel is not above.
    const engine::Transform* stop = p.transform();
    std::uint64_t key = 1469598103934665603ull;
    for (const engine::Transform* t = transform(); t; t = t->parent()) {
        // The address is mixed in beside the stamp, so a different parent that happens to have the
        // same stamp still changes the key.
        key = (key ^ reinterpret_cast<std::uintptr_t>(t)) * 1099511628211ull;
        key = (key ^ t->changeStamp()) * 1099511628211ull;
        // 0 is reserved for "panel not above", so a real key that comes out as 0 is moved to 1.
        if (t == stop) return key == 0 ? 1 : key;
    }
    return 0;
}

void UIWidget::Fill(const UIPanel& p) {
    _geometry.Clear();
    OnFill(_geometry);
    if (!_geometry.empty()) {
        // OnFill writes the widget's own alpha; the inherited part is multiplied in once here. An
        // own alpha of 0.5 under a parent at 0.5 ends as 0.25.
        const float a = parentAlpha();
        for (auto& v : _geometry.vertices) v.color.a *= a;
        for (auto& r : _geometry.glyphRuns) r.color.a *= a;
        // Applied right to left: widget space to world, then world to the panel's space.
        const engine::Matrix4x4 toPanel = p.transform()->worldToLocalMatrix() * transform()->localToWorldMatrix();
        _geometry.Transform(toPanel);
    }
    // Recorded even when nothing was drawn, so an empty widget also counts as up to date.
    _placementKey = PlacementKey(p);
    _changed = false;
}

void UIWidget::AttachToPanel() {
    UIPanel* p = panel();
    // Returning when already attached keeps the widget from being added to the same panel twice.
    if (!p || _attachedTo.Get() == p) return;
    DetachFromPanel();
    p->Add(*this);
    _attachedTo = p;
    // The cached geometry is in the previous panel's space, so it has to be filled again.
    _changed = true;
}

// Harmless when not attached. The draw call is dropped as well, since it belonged to the panel
// being left.
void UIWidget::DetachFromPanel() {
    if (UIPanel* p = _attachedTo.Get()) p->Remove(*this);
    _attachedTo = nullptr;
    _drawCall.reset();
}

void UIWidget::MarkChildrenChanged() {
    for (UIWidget* w : gameObject()->GetComponentsInChildren<UIWidget>(true))
        if (w != this) w->MarkAsChanged();
}

}  // namespace citadel::uikit

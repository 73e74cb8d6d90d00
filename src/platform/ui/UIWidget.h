// A widget: a rectangle of the UI with a size in UI units, a pivot, a depth
// and a colour. Sprites, textures and labels are widgets; they draw by
// overriding OnFill, and their panel (the nearest switched-on UIPanel at or
// above) batches what they fill into draw calls.
//
// Corners. A widget's rectangle sits around its object's origin as its
// pivot says: with the pivot at the bottom-left the rectangle runs from
// (0, 0) to (width, height); at the centre from (-width/2, -height/2) to
// (width/2, height/2). Corner arrays are bottom-left, top-left, top-right,
// bottom-right.
//
// Alpha. A widget's final alpha is its own alpha times the final alpha of
// its parent rectangle: the nearest widget or panel above it (a widget on
// the same object as its panel takes the panel's).
//
// Change tracking. Setters and MarkAsChanged mark the widget changed; a
// move of the widget or of anything between it and its panel is seen
// through the transforms' change stamps. The panel rebuilds its draw calls
// in the frame's late update when any of its widgets changed, refilling
// only the changed ones. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/ui/UIGeometry.h"

namespace citadel::engine {
class BoxCollider;
class Material;
class Texture;
}  // namespace citadel::engine

namespace citadel::tween {
class Tween;
}

namespace citadel::uikit {

class UIDrawCall;
class UIPanel;
class UIWidget;

// The nine pivots, in reading order.
enum class UIPivot { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// One side of a widget held to a line across another widget: `relative`
// 0 is the target's left (or bottom) side, 1 its right (or top), 0.5 its
// centre; `absolute` adds UI units. No target: the side is free.
struct UIAnchor {
    engine::Handle<UIWidget> target;
    float relative = 0.0f;
    int absolute = 0;
    bool isSet() const { return static_cast<bool>(target); }
};

class UIWidget : public engine::Component {
public:
    enum class Side { Left, Bottom, Right, Top };

    UIWidget();
    ~UIWidget() override;

    // 100 x 100 until set; negative sizes are taken as 0.
    int width() const { return _width; }
    void SetWidth(int width);
    int height() const { return _height; }
    void SetHeight(int height);
    engine::Vector2 localSize() const { return {static_cast<float>(_width), static_cast<float>(_height)}; }

    // Center until set.
    UIPivot pivot() const { return _pivot; }
    void SetPivot(UIPivot pivot);
    // Where the pivot lies in the rectangle: (0, 0) bottom-left to (1, 1)
    // top-right.
    engine::Vector2 pivotOffset() const;

    // Draw order inside the panel: lower first; ties in creation order.
    int depth() const { return _depth; }
    void SetDepth(int depth);

    // White until set; alpha is the colour's.
    engine::Color color() const { return _color; }
    void SetColor(engine::Color color);
    float alpha() const { return _color.a; }
    void SetAlpha(float alpha);
    // See above.
    float finalAlpha() const;

    // The rectangle in the object's local units (left, bottom, right, top).
    engine::Vector4 localRect() const;
    std::array<engine::Vector3, 4> localCorners() const;
    std::array<engine::Vector3, 4> worldCorners() const;
    engine::Vector3 localCenter() const;

    // The panel that draws this widget: the nearest switched-on UIPanel on
    // this object or above it; nullptr when none. Cached, and found again
    // when the widget or one of its parents was re-parented.
    UIPanel* panel() const;
    // Forgets the cached panel (the next read finds it again).
    void ParentHasChanged();
    // The draw call this widget went into at the panel's last rebuild;
    // nullptr before one, or when the widget drew nothing.
    std::shared_ptr<UIDrawCall> drawCall() const { return _drawCall.lock(); }

    // Anchors (see UIAnchor). Each update, an anchored widget moves its
    // anchored sides onto their lines; a side without a target keeps the
    // widget's size on that axis.
    const UIAnchor& anchor(Side side) const { return _anchors[static_cast<int>(side)]; }
    void SetAnchor(Side side, UIWidget* target, float relative, int absolute);
    // All four sides to the same sides of `target`, inset by the offsets.
    void SetAnchor(UIWidget* target, int left, int bottom, int right, int top);
    void ResetAnchors();
    bool isAnchored() const;
    // Applies the anchors now.
    void UpdateAnchors();

    // Marks the widget changed: its panel refills it at the next rebuild.
    void MarkAsChanged();
    // Whether the widget changed since its panel last filled it.
    bool hasChanged() const;
    // Rounds the size and position to whole UI units; a sprite or texture
    // takes its picture's size in pixels.
    virtual void MakePixelPerfect();

    // The box the input system tests: the rectangle's centre and its size
    // (depth 0) in local units; ResizeCollider writes them into a collider.
    engine::Vector3 colliderCenter() const;
    engine::Vector3 colliderSize() const;
    void ResizeCollider(engine::BoxCollider& collider) const;

    // What the widget draws with: consecutive widgets of a panel that share
    // both go into one draw call. A plain widget draws nothing.
    virtual std::shared_ptr<engine::Material> material() const { return nullptr; }
    virtual std::shared_ptr<engine::Texture> mainTexture() const { return nullptr; }

    // The order widgets were made in (ties of depth).
    std::uint64_t creationOrder() const { return _creationOrder; }

    // Size tweens are not copied: they belong to the original.
    std::shared_ptr<engine::Component> CopyForClone() const override;
    void RemapReferences(const engine::CloneMap& map) override;

protected:
    // Fills `geometry` in local units (see localRect). Called by the panel
    // when the widget changed; the default draws nothing.
    virtual void OnFill(UIGeometry& geometry) { (void)geometry; }
    // A subclass's CopyForClone copies the widget's own settings with this.
    void CopyWidgetInto(UIWidget& copy) const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    friend class WidgetSizeTween;
    friend class UIPanel;

    // The key of this widget's placement in its panel: the change stamps of
    // the transforms from the widget up to its panel.
    std::uint64_t PlacementKey(const UIPanel& panel) const;
    // Refills the cached geometry in panel space.
    void Fill(const UIPanel& panel);
    void AttachToPanel();
    void DetachFromPanel();
    void MarkChildrenChanged();
    // The final alpha of the parent rectangle (1 without one).
    float parentAlpha() const;

    int _width = 100;
    int _height = 100;
    UIPivot _pivot = UIPivot::Center;
    int _depth = 0;
    engine::Color _color = engine::Color::white();
    std::array<UIAnchor, 4> _anchors;
    std::uint64_t _creationOrder;

    // The panel's view of the widget.
    mutable engine::Handle<UIPanel> _panel;
    mutable engine::Handle<engine::Transform> _panelParent;
    mutable bool _panelKnown = false;
    engine::Handle<UIPanel> _attachedTo;
    bool _changed = true;
    std::uint64_t _placementKey = 0;
    UIGeometry _geometry;  // panel space, from the last fill
    std::weak_ptr<UIDrawCall> _drawCall;

    // The running size tweens, so that a new one replaces the old.
    std::weak_ptr<tween::Tween> _widthTween;
    std::weak_ptr<tween::Tween> _heightTween;
};

}  // namespace citadel::uikit

// One draw call of a panel: consecutive widgets (in depth order) that share
// a material and a texture, with their geometry in panel space, the render
// queue and sorting order it draws with, and the panel's clip region. The
// panel makes and rebuilds its draw calls (UIPanel.h); others read them and
// may hang an on-render hook on one, which whoever draws the call (the
// snapshot renderer, an effect that clips to the panel) runs just before it
// draws. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/Vector.h"
#include "platform/ui/UIGeometry.h"

namespace citadel::engine {
class Material;
class Texture;
}  // namespace citadel::engine

namespace citadel::uikit {

class UIPanel;
class UIWidget;

class UIDrawCall {
public:
    using RenderHook = std::function<void(UIDrawCall&)>;

    // The panel's starting render queue plus this call's index in the panel.
    int renderQueue() const { return _renderQueue; }
    // The panel's sorting order.
    int sortingOrder() const { return _sortingOrder; }
    // The panel's final clip region and softness, and whether it clips.
    engine::Vector4 clipRegion() const { return _clipRegion; }
    engine::Vector2 clipSoftness() const { return _clipSoftness; }
    bool clips() const { return _clips; }

    const std::shared_ptr<engine::Material>& material() const { return _material; }
    const std::shared_ptr<engine::Texture>& texture() const { return _texture; }
    UIPanel* panel() const { return _panel.Get(); }
    // The widgets drawn by this call, in drawing order (destroyed ones read
    // as nullptr until the next rebuild).
    std::vector<UIWidget*> widgets() const;
    // Panel-space geometry of every widget of the call, in order.
    const std::vector<UIVertex>& vertices() const { return _geometry.vertices; }
    const std::vector<UIGlyphRun>& glyphRuns() const { return _geometry.glyphRuns; }
    std::size_t quadCount() const { return _geometry.quadCount(); }

    // The hook run by Render; empty until set.
    void SetOnRender(RenderHook hook) { _onRender = std::move(hook); }
    const RenderHook& onRender() const { return _onRender; }
    // Runs the on-render hook (nothing without one). Drawers call this just
    // before they draw the call.
    void Render();

private:
    friend class UIPanel;

    int _renderQueue = 0;
    int _sortingOrder = 0;
    engine::Vector4 _clipRegion;
    engine::Vector2 _clipSoftness;
    bool _clips = false;
    std::shared_ptr<engine::Material> _material;
    std::shared_ptr<engine::Texture> _texture;
    engine::Handle<UIPanel> _panel;
    std::vector<engine::Handle<UIWidget>> _widgets;
    UIGeometry _geometry;
    RenderHook _onRender;
};

}  // namespace citadel::uikit

// Particle effects and meshes inside scrolling UI panels cut off at the
// panels' soft-clip rectangles. The effect's materials get the rectangle as
// "_Area" (left, bottom, right, top in world units, measured from the UI
// root's world position) and their shaders test against it.
//
// ParticleSystemClipperAdd clips to its own panel and switches the
// materials to the clip-aware additive shader. ParticleSystemClipperTwo
// clips to the overlap of every soft-clipping panel above it and gives the
// renderers one shared clip copy per source material, which it puts back
// when they leave it or it goes. Both refresh the rectangle on a fixed
// interval, so effects keep clipping while the panel scrolls. Main thread
// only.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Material.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Vector.h"
#include "platform/ui/UIPanel.h"

namespace citadel::effects {

// Points of a circle inscribed in the unit square, for circular clipping.
struct ClipConfig {
    static constexpr int CIRCLE_ACCURACY = 64;
    static const std::array<engine::Vector2, CIRCLE_ACCURACY>& CIRCLE_CLIP_NODES();
};

// The clip rectangle of one panel: (left, bottom, right, top) from
// `rootPosition`.
engine::Vector4 PanelClipRect(const uikit::UIPanel& panel, engine::Vector3 rootPosition);

class ParticleSystemClipperAdd final : public engine::Component {
public:
    static constexpr const char* ShaderName = "Vesper/Particles Additive Clip";
    static constexpr float ClipInterval = 0.5f;

    uikit::UIPanel* m_targetPanel() const { return _panel.Get(); }
    // The name of the clip shader in use ("" before start).
    const std::string& m_shader() const { return _shader; }

    void Clip();

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::Handle<uikit::UIPanel> _panel;
    std::string _shader;
    engine::TaskId _schedule = 0;
};

class ParticleSystemClipperTwoResourcesMgr {
public:
    ParticleSystemClipperTwoResourcesMgr(uikit::UIPanel& panel, std::vector<engine::Handle<uikit::UIPanel>> panels);

    const std::string& flag() const { return _flag; }
    // The overlap of every panel's rectangle (from -100000 / 100000).
    engine::Vector4 ComputeClipRect() const;
    engine::Vector4 clipRect() const { return _rect; }

    void BeginPass();
    // The material `renderer` draws clipped with (see the .cpp); nullptr
    // when it has none.
    engine::Material* ClipMaterial(engine::Renderer& renderer);
    void SetArea(engine::Material& material) const { material.SetVector("_Area", _rect); }
    // Gives renderers handled before but not seen in this pass their
    // earlier material back, last handled first.
    void RestoreUnseen();
    // Gives every handled renderer its earlier material back where it
    // draws with one of the copies (or none), destroys the copies and
    // forgets everything.
    void RestoreAll();

    std::size_t sharedCopyCount() const { return _dynamicMats.size(); }
    std::size_t handledCount() const { return _savedIds.size(); }

private:
    void Remember(engine::Renderer& renderer, const std::shared_ptr<engine::Material>& material);
    void Forget(engine::InstanceId id);

    engine::Handle<uikit::UIPanel> _panel;
    std::string _flag;
    std::map<std::string, std::shared_ptr<engine::Material>> _dynamicMats;
    std::map<engine::InstanceId, std::shared_ptr<engine::Material>> _originMats;
    std::map<engine::InstanceId, engine::Handle<engine::Renderer>> _renders;
    std::vector<engine::InstanceId> _nowIds;
    std::vector<engine::InstanceId> _savedIds;
    std::vector<engine::Handle<uikit::UIPanel>> _panels;
    engine::Handle<engine::Transform> _uiRoot;
    engine::Vector4 _rect;
};

class ParticleSystemClipperTwo final : public engine::Component {
public:
    static constexpr float ClipInterval = 0.2f;

    uikit::UIPanel* m_targetPanel() const { return _panel.Get(); }
    ParticleSystemClipperTwoResourcesMgr* pMgr() const { return _mgr.get(); }

    void Clip();

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    bool IsNearestClipperOf(const engine::Renderer& renderer) const;

    engine::Handle<uikit::UIPanel> _panel;
    std::unique_ptr<ParticleSystemClipperTwoResourcesMgr> _mgr;
    engine::TaskId _schedule = 0;
};

}  // namespace citadel::effects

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

// What both clippers share: the soft-clipping panel on their object, and
// the pass they run on a fixed interval while they live.
class PanelClipper : public engine::Component {
public:
    uikit::UIPanel* m_targetPanel() const { return _panel.Get(); }
    virtual void Clip() = 0;

protected:
    // The soft-clipping panel on this object, kept as the target; nullptr
    // (the error logged) when there is none or it does not clip.
    uikit::UIPanel* TakeClippingPanel(const std::string& who, const std::string& notNeeded);
    // Runs Clip every `interval` seconds from now on, once.
    void ScheduleClip(float interval);
    void OnDestroy() override;

private:
    engine::Handle<uikit::UIPanel> _panel;
    engine::TaskId _schedule = 0;
};

class ParticleSystemClipperAdd final : public PanelClipper {
public:
    static constexpr const char* ShaderName = "Vesper/Particles Additive Clip";
    static constexpr float ClipInterval = 0.5f;

    // The name of the clip shader in use ("" before start).
    const std::string& m_shader() const { return _shader; }

    void Clip() override;

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Start() override;

private:
    std::string _shader;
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

class ParticleSystemClipperTwo final : public PanelClipper {
public:
    static constexpr float ClipInterval = 0.2f;

    ParticleSystemClipperTwoResourcesMgr* pMgr() const { return _mgr.get(); }

    void Clip() override;

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    bool IsNearestClipperOf(const engine::Renderer& renderer) const;

    std::unique_ptr<ParticleSystemClipperTwoResourcesMgr> _mgr;
};

}  // namespace citadel::effects

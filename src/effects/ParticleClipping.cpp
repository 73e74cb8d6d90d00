/*
 * Works out where soft-clipping UI panels lie in world units and writes that rectangle into the
 * materials of the meshes and particle systems below a component, repeating on a timer. Each Start
 * first takes the panel on its own object; if that fails, no pass is run or scheduled. One
 * component edits the materials it finds, the other leaves the swapping and restoring of materials
 * to a manager. A manager pass has a fixed order: BeginPass, ClipMaterial for the renderers in
 * reach, then RestoreUnseen, which takes each remembered renderer not met in between as gone.
 */
#include "effects/ParticleClipping.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "assets/AssetManager.h"
#include "diagnostics/Logger.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Task.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIRoot.h"

namespace citadel::effects {

using engine::GameObject;
using engine::Material;
using engine::Renderer;
using engine::Vector3;
using engine::Vector4;
using uikit::UIPanel;

namespace {

constexpr const char* kClipShaderAsset = "Particles Additive Clip";
constexpr const char* kInstanceMark = "(Instance)";
constexpr int kUILayer = 5;
constexpr int kUIEffectLayer = 19;
constexpr float kNoLimit = 100000.0f;

// Runs `clip` on `owner` every `interval` seconds while it lives.
template <class C>
engine::Task ClipEvery(engine::Handle<C> owner, float interval) {
    // The wait comes first, so the first Clip from here is one interval late and each Start calls
    // Clip itself. The handle is looked up again after every wait because the owner may have been
    // destroyed meanwhile.
    for (;;) {
        co_await engine::WaitForSeconds{interval};
        if (C* c = owner.Get()) c->Clip();
    }
}

// The renderers of the mesh renderers and particle systems below `go`,
// mesh renderers first.
std::vector<Renderer*> ClippedRenderers(const GameObject& go) {
    std::vector<Renderer*> out;
    for (auto* r : go.GetComponentsInChildren<engine::MeshRenderer>()) out.push_back(r);
    for (auto* ps : go.GetComponentsInChildren<engine::ParticleSystem>())
        if (auto* r = ps->renderer()) out.push_back(r);
    return out;
}

bool SoftClips(const UIPanel* panel) { return panel && panel->clipping() == UIPanel::Clipping::SoftClip; }

bool IsOnClippedLayer(const GameObject& go) { return go.layer() == kUILayer || go.layer() == kUIEffectLayer; }

bool Contains(const std::vector<engine::InstanceId>& ids, engine::InstanceId id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// With the search start at 0, rfind can match only at the very beginning and does not scan the
// rest of the text.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

const std::array<engine::Vector2, ClipConfig::CIRCLE_ACCURACY>& ClipConfig::CIRCLE_CLIP_NODES() {
    static const auto nodes = [] {
        std::array<engine::Vector2, CIRCLE_ACCURACY> n;
        for (int i = 0; i < CIRCLE_ACCURACY; ++i) {
            const double theta = 2.0 * std::numbers::pi * i / CIRCLE_ACCURACY;
            // Sine drives x and cosine y, so the points start at the top and run clockwise: i = 0
            // gives (0.5, 1), i = 16 gives (1, 0.5).
            n[i] = {static_cast<float>(0.5 + 0.5 * std::sin(theta)), static_cast<float>(0.5 + 0.5 * std::cos(theta))};
        }
        return n;
    }();
    return nodes;
}

Vector4 PanelClipRect(const UIPanel& panel, Vector3 rootPosition) {
    // The region holds its centre in x, y and its full size in z, w, hence the halves below. With
    // region (10, 0, 200, 100), scale 0.01 and the panel 1 unit right of the root, left is 1 + (10
    // - 100) × 0.01 = 0.1 and right is 2.1. The x scale serves both axes, which presumes an evenly
    // scaled panel.
    const Vector4 region = panel.finalClipRegion();
    const Vector3 p = panel.transform()->position();
    const float s = panel.transform()->lossyScale().x;
    const float x = p.x - rootPosition.x, y = p.y - rootPosition.y;
    return {x + (region.x - region.z / 2) * s, y + (region.y - region.w / 2) * s,
            x + (region.x + region.z / 2) * s, y + (region.y + region.w / 2) * s};
}

// ---- PanelClipper ----

UIPanel* PanelClipper::TakeClippingPanel(const std::string& who, const std::string& notNeeded) {
    auto* panel = gameObject()->GetComponent<UIPanel>();
    if (!panel) {
        Logger::LogError("[" + who + "] can't find the right UIPanel on " + gameObject()->name());
        return nullptr;
    }
    if (!SoftClips(panel)) {
        Logger::LogError(notNeeded);
        return nullptr;
    }
    // Stored only after both checks, so m_targetPanel() stays null for a refused panel.
    _panel = engine::Handle<UIPanel>(panel);
    return panel;
}

void PanelClipper::ScheduleClip(float interval) {
    // Zero means nothing is scheduled; a second call leaves the running task and its interval
    // alone.
    if (_schedule == 0) _schedule = StartTask(ClipEvery(engine::Handle<PanelClipper>(this), interval));
}

void PanelClipper::OnDestroy() {
    StopTask(_schedule);
    _schedule = 0;
}

// ---- ParticleSystemClipperAdd ----

void ParticleSystemClipperAdd::Start() {
    if (!TakeClippingPanel("ParticleSystemClipperAdd", "Don't need to clip gameObject:" + gameObject()->name()))
        return;
    GameFramework::AssetManager* assets = GameFramework::AssetManager::Instance();
    const auto shader = assets ? assets->GetShader(kClipShaderAsset) : nullptr;
    // Without the shader bundle the clip shader is still known by its name.
    _shader = shader ? shader->name() : ShaderName;
    Clip();
    ScheduleClip(ClipInterval);
}

void ParticleSystemClipperAdd::Clip() {
    const UIPanel* panel = m_targetPanel();
    if (!panel) return;
    const uikit::UIRoot* root = uikit::UIRoot::FindAbove(transform());
    // Without a UI root above, the rectangle is measured from the world origin.
    const Vector3 rootPos = root ? root->transform()->position() : Vector3::zero();
    const Vector4 rect = PanelClipRect(*panel, rootPos);
    for (Renderer* r : ClippedRenderers(*gameObject())) {
        Material* material = r->material();
        if (!material) continue;
        // Either name marks a material as already switched, so later passes only refresh its
        // rectangle.
        if (material->shaderName() != ShaderName && material->shaderName() != _shader) {
            // The queue is saved and set again around the shader change, so the effect keeps its
            // place in the draw order.
            const int queue = material->renderQueue();
            material->SetShaderName(_shader);
            material->SetRenderQueue(queue);
        }
        material->SetVector("_Area", rect);
    }
}

std::shared_ptr<engine::Component> ParticleSystemClipperAdd::CopyForClone() const {
    return CopyAs<ParticleSystemClipperAdd>([](ParticleSystemClipperAdd&) {});
}

// ---- ParticleSystemClipperTwoResourcesMgr ----

ParticleSystemClipperTwoResourcesMgr::ParticleSystemClipperTwoResourcesMgr(
    UIPanel& panel, std::vector<engine::Handle<UIPanel>> panels)
    : _panel(&panel),
      _flag("ParticleSystemClipperTwo_" + std::to_string(panel.instanceId()) + "_"),
      _panels(std::move(panels)) {
    if (GameObject* root = GameObject::Find("UIRootPrefab")) _uiRoot = engine::Handle<engine::Transform>(root->transform());
}

Vector4 ParticleSystemClipperTwoResourcesMgr::ComputeClipRect() const {
    const engine::Transform* root = _uiRoot.Get();
    const Vector3 rootPos = root ? root->position() : Vector3::zero();
    // Starts practically unlimited and is narrowed by each living panel: (0, 0, 4, 4) and (2, -1,
    // 6, 3) leave (2, 0, 4, 3). Panels that do not overlap give a left edge beyond the right one,
    // a rectangle that holds no point.
    Vector4 rect(-kNoLimit, -kNoLimit, kNoLimit, kNoLimit);
    for (const auto& handle : _panels) {
        const UIPanel* panel = handle.Get();
        if (!panel) continue;
        const Vector4 r = PanelClipRect(*panel, rootPos);
        rect = {std::max(rect.x, r.x), std::max(rect.y, r.y), std::min(rect.z, r.z), std::min(rect.w, r.w)};
    }
    return rect;
}

void ParticleSystemClipperTwoResourcesMgr::BeginPass() {
    _nowIds.clear();
    // Computed once per pass, so all materials written in it get the same rectangle.
    _rect = ComputeClipRect();
}

void ParticleSystemClipperTwoResourcesMgr::Remember(Renderer& renderer, const std::shared_ptr<Material>& material) {
    const engine::InstanceId id = renderer.instanceId();
    // The first call for a renderer wins. This keeps each id once in _savedIds and the two maps in
    // step with it.
    if (_originMats.count(id)) return;
    _originMats[id] = material;
    _renders[id] = engine::Handle<Renderer>(&renderer);
    _savedIds.push_back(id);
}

void ParticleSystemClipperTwoResourcesMgr::Forget(engine::InstanceId id) {
    _originMats.erase(id);
    _renders.erase(id);
    _savedIds.erase(std::remove(_savedIds.begin(), _savedIds.end(), id), _savedIds.end());
}

// A material already made per renderer ("(Instance)") is used as it is.
// Otherwise renderers share one clip copy per source material, named with
// this manager's prefix; the first time a renderer is met with a source
// material, that material is remembered to be put back later.
Material* ParticleSystemClipperTwoResourcesMgr::ClipMaterial(Renderer& renderer) {
    // Noted before any return, so a renderer without a material still counts as seen and
    // RestoreUnseen leaves it alone.
    _nowIds.push_back(renderer.instanceId());
    const std::shared_ptr<Material> current = renderer.sharedMaterial();
    if (!current) return nullptr;
    const std::string& name = current->name();
    if (name.find(kInstanceMark) != std::string::npos) return current.get();
    const bool isCopy = name.find(_flag) != std::string::npos;
    std::string key = name;
    // Cutting the prefix off recovers the source name: with the prefix
    // "ParticleSystemClipperTwo_42_", the copy "ParticleSystemClipperTwo_42_Smoke" gives the key
    // "Smoke".
    if (isCopy) key.erase(key.find(_flag), _flag.size());
    if (!isCopy) Remember(renderer, current);
    const auto shared = _dynamicMats.find(key);
    // A prefixed material without a map entry has no known source, so no copy of a copy is made
    // from it.
    if (isCopy && shared == _dynamicMats.end()) return renderer.material();
    std::shared_ptr<Material> copy = shared != _dynamicMats.end() ? shared->second : nullptr;
    if (!copy) {
        copy = Material::Copy(*current, _flag + key);
        copy->SetRenderQueue(current->renderQueue());
        _dynamicMats[key] = copy;
    }
    // On the next pass the renderer arrives with the copy, its key finds the same entry, and
    // nothing is assigned again.
    if (renderer.sharedMaterial() != copy) renderer.SetSharedMaterial(copy);
    return copy.get();
}

void ParticleSystemClipperTwoResourcesMgr::RestoreUnseen() {
    // Walks a snapshot, because Forget removes ids from _savedIds during the loop. With 1, 2, 3
    // saved and 1, 3 seen, only 2 is restored and dropped; a destroyed renderer is just dropped.
    const std::vector<engine::InstanceId> saved = _savedIds;
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        if (Contains(_nowIds, *it)) continue;
        if (Renderer* r = _renders[*it].Get()) r->SetSharedMaterial(_originMats[*it]);
        Forget(*it);
    }
}

void ParticleSystemClipperTwoResourcesMgr::RestoreAll() {
    for (const engine::InstanceId id : _savedIds) {
        Renderer* r = _renders[id].Get();
        if (!r) continue;
        const auto& current = r->sharedMaterial();
        // A renderer that was given some other material in the meantime keeps it.
        if (!current || StartsWith(current->name(), _flag)) r->SetSharedMaterial(_originMats[id]);
    }
    // Comes after the loop above, so living renderers have let go of the copies before these are
    // destroyed.
    for (auto& [key, copy] : _dynamicMats) engine::Object::Destroy(copy.get());
    _dynamicMats.clear();
    _originMats.clear();
    _renders.clear();
    _nowIds.clear();
    _savedIds.clear();
}

// ---- ParticleSystemClipperTwo ----

void ParticleSystemClipperTwo::Start() {
    UIPanel* panel = TakeClippingPanel("ParticleSystemClipperTwo", "Don't need to clip");
    if (!panel) return;
    std::vector<engine::Handle<UIPanel>> panels;
    // The walk begins at this object, so its own panel is part of the overlap too.
    for (const engine::Transform* t = transform(); t; t = t->parent())
        for (UIPanel* p : t->gameObject()->GetComponents<UIPanel>())
            if (SoftClips(p)) panels.emplace_back(p);
    _mgr = std::make_unique<ParticleSystemClipperTwoResourcesMgr>(*panel, std::move(panels));
    Clip();
    ScheduleClip(ClipInterval);
}

bool ParticleSystemClipperTwo::IsNearestClipperOf(const Renderer& renderer) const {
    // The first clipper met going up from the renderer decides. With nested clippers this leaves
    // each renderer to one manager, so two never swap materials on the same one.
    for (const engine::Transform* t = renderer.transform(); t; t = t->parent())
        if (const auto* clipper = t->gameObject()->GetComponent<ParticleSystemClipperTwo>()) return clipper == this;
    return false;
}

void ParticleSystemClipperTwo::Clip() {
    if (!_mgr) return;
    _mgr->BeginPass();
    for (Renderer* r : ClippedRenderers(*gameObject())) {
        // A renderer that now belongs to a clipper further down is not noted as seen, so
        // RestoreUnseen hands its earlier material back.
        if (!IsNearestClipperOf(*r)) continue;
        Material* material = _mgr->ClipMaterial(*r);
        // The layer limits only the writing of the rectangle; ClipMaterial has already run, so
        // renderers on other layers count as seen as well.
        if (material && IsOnClippedLayer(*r->gameObject())) _mgr->SetArea(*material);
    }
    _mgr->RestoreUnseen();
}

void ParticleSystemClipperTwo::OnDestroy() {
    // Stops the timed passes before the manager they use is taken apart.
    PanelClipper::OnDestroy();
    if (_mgr) _mgr->RestoreAll();
    _mgr.reset();
}

std::shared_ptr<engine::Component> ParticleSystemClipperTwo::CopyForClone() const {
    // The manager is not handed on, since it holds the original's renderers and copies; the
    // clone's own Start builds another.
    return CopyAs<ParticleSystemClipperTwo>([](ParticleSystemClipperTwo&) {});
}

}  // namespace citadel::effects

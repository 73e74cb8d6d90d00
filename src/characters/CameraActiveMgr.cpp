/*
 * Turns registered scene objects on or off by testing their boxes against a camera's view planes,
 * using two static lists that share one index. Register appends to both lists, DropAt erases from
 * both and Clear empties both, so neither list may be changed alone. UpdateAll and Update have no
 * effect until InitScene or SetCamera has supplied a camera. Both run Cull, which also refreshes
 * the planes the TestPlanesAABB overloads read, so those tests answer for the view at the last
 * completed cull and not for the camera's present position.
 */
#include "characters/CameraActiveMgr.h"

#include <algorithm>
#include <map>

#include "core/runtime/ObjectPool.h"
#include "diagnostics/Logger.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Renderer.h"

namespace Core {

using citadel::engine::EngineLog;
using citadel::engine::Handle;
using citadel::engine::Object;

int CameraActiveMgr::maxActive = 512;
Handle<CameraActiveMgr::Camera> CameraActiveMgr::_cameraer;
citadel::engine::ViewPlanes CameraActiveMgr::planes{};
std::vector<Handle<CameraActiveMgr::GameObject>> CameraActiveMgr::_gos;
std::vector<std::unique_ptr<CameraActiveMgr::ActiveInfo>> CameraActiveMgr::_actives;
CameraActiveMgr::Bounds CameraActiveMgr::bounds{{0, 0, 0}, {1, 1, 1}};

namespace {

// Compared with squared lengths, so it stands for a length of about 0.00001.
constexpr float kEmptyTolerance = 1e-10f;
// Set once a cull found no camera, so the fault is logged once per spell.
bool noCameraLogged = false;

bool Missing(const citadel::engine::GameObject* go) { return !Object::IsAlive(go); }

}  // namespace

// Register sets trf only for moving objects, so without this reset a reused record could still
// hold the transform of its former object.
void CameraActiveMgr::ActiveInfo::Clear() {
    bounds = {};
    enable = true;
    type = 0;
    canMove = false;
    go = nullptr;
    trf = nullptr;
}

void CameraActiveMgr::InitScene() {
    if (_cameraer.Get()) return;
    Camera* camera = Camera::Main();
    if (!camera) {
        // Walked from the back, so the last matching camera wins. If none clears to the sky, the
        // camera stays unset and the next cull reports it.
        const std::vector<Camera*> all = Camera::All();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if ((*it)->clearMode() == citadel::engine::ClearMode::Sky) {
                camera = *it;
                break;
            }
        }
    }
    if (camera) SetCamera(camera);
}

void CameraActiveMgr::SetCamera(Camera* c) {
    _cameraer = c;
    noCameraLogged = false;
}

// Linear scan by handle. AddActives calls it for each live element, so the cost of a large batch
// grows with the batch size times the list length.
bool CameraActiveMgr::IsRegistered(const GameObject* go) {
    const Handle<GameObject> wanted(go);
    return std::find(_gos.begin(), _gos.end(), wanted) != _gos.end();
}

CameraActiveMgr::Bounds CameraActiveMgr::BoundsOf(const GameObject& go) {
    using citadel::engine::Renderer;
    const Renderer* renderer = go.GetComponent<Renderer>();
    if (!renderer) renderer = go.GetComponentInChildren<Renderer>();
    if (renderer) {
        const Bounds box = renderer->bounds();
        // Both tests must pass. A renderer whose box sits at the world origin is passed over even
        // when it has a size, and the collider or the unit box is used instead.
        if (box.center.squaredMagnitude() > kEmptyTolerance && box.size.squaredMagnitude() > kEmptyTolerance) return box;
    }
    const Transform* t = go.transform();
    if (const auto* collider = go.GetComponent<citadel::engine::BoxCollider>())
        return {t->position() + collider->center, Vector3::Scale(collider->size, t->lossyScale())};
    return {t->position(), Vector3::one()};
}

void CameraActiveMgr::Register(GameObject* go, int type, bool canMove) {
    std::unique_ptr<ActiveInfo> info = ObjectPool::GetInstance<ActiveInfo>();
    info->bounds = BoundsOf(*go);
    info->type = type;
    info->canMove = canMove;
    info->enable = true;
    info->go = go;
    if (canMove) info->trf = go->transform();
    _actives.push_back(std::move(info));
    _gos.emplace_back(go);
}

void CameraActiveMgr::AddActive(GameObject* go, int type, bool canMove) {
    if (Missing(go)) return;
    if (IsRegistered(go)) {
        EngineLog::LogError("AddActive Exists, go=" + go->name());
        return;
    }
    // At or above the limit: AddActives may have passed it already.
    if (static_cast<long long>(_gos.size()) >= maxActive) {
        EngineLog::LogError("AddActive max,outprintGos=" + NameSummary());
        return;
    }
    Register(go, type, canMove);
}

void CameraActiveMgr::AddActives(const std::vector<GameObject*>& gs, int type, bool canMove) {
    for (auto it = gs.rbegin(); it != gs.rend(); ++it) {
        GameObject* go = *it;
        if (Missing(go)) continue;
        if (IsRegistered(go)) {
            EngineLog::LogError("AddActives Exists, go=" + go->name());
            // Objects registered earlier in this walk stay registered. A pointer that occurs twice
            // in gs also ends the walk here, because its first occurrence is already in the list.
            return;
        }
        Register(go, type, canMove);
    }
    if (static_cast<long long>(_gos.size()) > maxActive)
        EngineLog::LogError("AddActives max,outprintGos=" + NameSummary());
}

// The index must be valid in both lists. The record goes to the pool before its emptied slot is
// erased, so a reference to it must not be used after this call.
void CameraActiveMgr::DropAt(std::size_t index) {
    ObjectPool::ReturnInstance(std::move(_actives[index]));
    _actives.erase(_actives.begin() + static_cast<std::ptrdiff_t>(index));
    _gos.erase(_gos.begin() + static_cast<std::ptrdiff_t>(index));
}

void CameraActiveMgr::RemoveActive(GameObject* go) {
    if (Missing(go)) return;
    const Handle<GameObject> wanted(go);
    for (std::size_t i = _gos.size(); i-- > 0;) {
        if (_gos[i] == wanted) {
            DropAt(i);
            return;
        }
    }
}

// Switches a whole group at once. Cull skips entries that are not enabled, so a group set to false
// stays off until it is enabled again, while a group set to true is activated now and may be
// turned off by the next cull.
void CameraActiveMgr::EnableType(int type, bool val) {
    for (std::size_t i = _actives.size(); i-- > 0;) {
        ActiveInfo& info = *_actives[i];
        if (info.type != type) continue;
        GameObject* go = _gos[i].Get();
        if (!go) {
            DropAt(i);
            continue;
        }
        info.enable = val;
        go->SetActive(val);
    }
}

// A null onlyType means every group; passing a pointer leaves all int values, 0 included, usable
// as group numbers.
void CameraActiveMgr::Cull(const int* onlyType) {
    const Camera* camera = _cameraer.Get();
    if (!camera) {
        if (!noCameraLogged) ::Logger::LogError("CameraActiveMgr: no camera to cull with; call InitScene or SetCamera");
        noCameraLogged = true;
        return;
    }
    planes = camera->FrustumPlanes();
    // Going from the back lets DropAt erase entry i without shifting the entries still to be
    // visited.
    for (std::size_t i = _actives.size(); i-- > 0;) {
        ActiveInfo& info = *_actives[i];
        // This test comes before the handle check, so a destroyed object in a disabled group keeps
        // its entry until EnableType reaches it.
        if (!info.enable || (onlyType && info.type != *onlyType)) continue;
        GameObject* go = _gos[i].Get();
        if (!go) {
            DropAt(i);
            continue;
        }
        if (info.canMove) {
            // Only the centre follows the object; the size stays as measured at registration, so
            // later scaling does not change the tested box.
            if (const Transform* t = info.trf.Get()) info.bounds.center = t->position();
        }
        go->SetActive(citadel::engine::PlanesTouchBox(planes, info.bounds));
    }
}

void CameraActiveMgr::UpdateAll() { Cull(nullptr); }

void CameraActiveMgr::Update(int type) { Cull(&type); }

bool CameraActiveMgr::TestPlanesAABB(GameObject* go) {
    if (Missing(go)) return false;
    return TestPlanesAABB(BoundsOf(*go));
}

bool CameraActiveMgr::TestPlanesAABB(Vector3 pos) {
    // Overwrites the centre of the shared box and keeps its size, so (10, 0, 0) is tested as a box
    // from 9.5 to 10.5 along x.
    bounds.center = pos;
    return TestPlanesAABB(bounds);
}

bool CameraActiveMgr::TestPlanesAABB(const Bounds& box) { return citadel::engine::PlanesTouchBox(planes, box); }

void CameraActiveMgr::Clear() {
    _cameraer = nullptr;
    noCameraLogged = false;
    for (auto& info : _actives) ObjectPool::ReturnInstance(std::move(info));
    _actives.clear();
    _gos.clear();
}

// Counts entries per name and notes the last index of each. Names registered as A, B, A give B
// with last index 1 and A with last index 2, so the text is "B-1,A-2,". Destroyed objects are
// counted together under "null".
std::string CameraActiveMgr::NameSummary() {
    struct Seen {
        int count = 0;
        std::size_t last = 0;
    };
    std::map<std::string, Seen> byName;
    for (std::size_t i = 0; i < _gos.size(); ++i) {
        const GameObject* go = _gos[i].Get();
        Seen& seen = byName[go ? go->name() : std::string("null")];
        ++seen.count;
        seen.last = i;
    }
    std::vector<std::pair<std::size_t, std::string>> order;
    order.reserve(byName.size());
    for (const auto& [name, seen] : byName)
        order.emplace_back(seen.last, name + "-" + std::to_string(seen.count) + ",");
    // Each index belongs to one name, so the first members never tie and the order is fully
    // decided by them.
    std::sort(order.begin(), order.end());
    std::string out;
    for (const auto& entry : order) out += entry.second;
    return out;
}

}  // namespace Core

// Switches registered scene objects off while they are outside one camera's
// view volume. Each registration keeps a box (measured when the object is
// registered), a group number and whether the box follows the object; a cull
// tests every enabled box against the camera's six planes, from the newest
// registration to the oldest, and activates or deactivates its object.
//
// The registration list and the record list run in parallel (entry i of one
// describes entry i of the other). Records come from the object pool and go
// back to it whenever an entry is dropped, so steady-state registering
// allocates nothing. Objects are held by handle: a destroyed object's entry
// reads as missing and is dropped by the next cull or group switch.
//
// Without a camera a cull does nothing; the first such cull since a camera
// was last set logs an error. Class-wide state, main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/IClear.h"
#include "platform/engine/Bounds.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Culling.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace Core {

class CameraActiveMgr {
public:
    using Bounds = citadel::engine::Bounds;
    using Camera = citadel::engine::Camera;
    using GameObject = citadel::engine::GameObject;
    using Transform = citadel::engine::Transform;
    using Vector3 = citadel::engine::Vector3;

    struct ActiveInfo : IClear {
        Bounds bounds;
        bool enable = true;
        int type = 0;
        bool canMove = false;
        citadel::engine::Handle<GameObject> go;
        citadel::engine::Handle<Transform> trf;  // set only when canMove

        void Clear() override;
    };

    // Registrations beyond this are refused by AddActive.
    static int maxActive;
    static citadel::engine::Handle<Camera> _cameraer;
    // The planes of the last cull (all zero before the first: everything
    // touches them).
    static citadel::engine::ViewPlanes planes;
    static std::vector<citadel::engine::Handle<GameObject>> _gos;
    static std::vector<std::unique_ptr<ActiveInfo>> _actives;
    // The 1 x 1 x 1 box of the point test.
    static Bounds bounds;

    // Takes the main camera when none is set, else the last camera in the
    // scene that clears to the sky; keeps a camera already set.
    static void InitScene();
    static void SetCamera(Camera* c);

    // Null and destroyed objects are ignored; a duplicate or a registration
    // at the limit is logged to the engine's error log and refused.
    static void AddActive(GameObject* go, int type, bool canMove);
    // Registers `gs` from its last element to its first, skipping missing
    // ones; stops at the first already registered (logged). Going past the
    // limit is allowed and logged once after the walk.
    static void AddActives(const std::vector<GameObject*>& gs, int type, bool canMove);
    // Drops the newest entry for `go`.
    static void RemoveActive(GameObject* go);
    static void EnableType(int type, bool val);

    static void UpdateAll();
    static void Update(int type);

    static bool TestPlanesAABB(GameObject* go);
    static bool TestPlanesAABB(Vector3 pos);
    static bool TestPlanesAABB(const Bounds& box);

    // Forgets the camera and every entry; objects keep their active state.
    static void Clear();

    // The box an object is registered with: its renderer's world box when
    // that is neither centred on the origin nor empty, else its box
    // collider's, else a unit box at its position.
    static Bounds BoundsOf(const GameObject& go);
    // "name-count," per distinct name, ordered by each name's last
    // registration.
    static std::string NameSummary();

private:
    static bool IsRegistered(const GameObject* go);
    static void Register(GameObject* go, int type, bool canMove);
    static void DropAt(std::size_t index);
    static void Cull(const int* onlyType);
};

}  // namespace Core

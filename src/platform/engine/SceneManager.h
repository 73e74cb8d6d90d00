// Scenes and scene loading.
//
// There is always one active scene; new root objects join it. A scene's
// contents come from a builder function registered under the scene's name.
// LoadScene destroys every root object of the loaded scenes except those
// kept across loads (KeepAcrossLoads, or ObjectFlags::Unsaved), makes the
// named scene the active one, runs its builder and then the scene-loaded
// listeners. Inside a running frame the load happens at the end of that
// frame (after the deferred destroys); outside a frame it happens at once.
//
// LoadSceneAsync loads over frames through an Operation: the load is
// prepared (progress 0.9) at the end of the frame it was asked in, and the
// scene replaces the loaded ones at the end of the first later frame in
// which the operation's activateWhenReady() is on; the operation is then
// done, after the scene-loaded listeners. Asynchronous loads run one after
// another in the order asked, so one held at 0.9 holds those after it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Callback.h"
#include "platform/engine/Operation.h"

namespace citadel::engine {

class GameObject;

struct Scene {
    int handle = 0;  // 0: no scene
    std::string name;

    bool IsValid() const { return handle != 0; }
    // The live root objects of this scene, in creation order.
    std::vector<GameObject*> GetRootGameObjects() const;
    friend bool operator==(const Scene& a, const Scene& b) { return a.handle == b.handle; }
};

class SceneManager {
public:
    using Builder = std::function<void(const Scene&)>;

    // The active scene ("" named, handle 1, at start-up and after a reset).
    static Scene GetActiveScene();
    // The scene that holds the objects kept across loads.
    static Scene KeptScene();

    // Registers (or replaces) the builder of scene `name`; an empty builder
    // registers an empty scene.
    static void RegisterScene(std::string name, Builder builder = {});
    static bool HasScene(std::string_view name);

    // Loads `name` (see above). False, with an error in the engine log, when
    // no scene of that name is registered; nothing changes then.
    static bool LoadScene(std::string_view name);
    // Whether a load requested inside a frame is waiting for its end.
    static bool IsLoadPending();
    // Loads `name` over frames (see above); never nullptr. An unknown name
    // gives an operation already done with the error LoadScene logs.
    static OperationPtr LoadSceneAsync(std::string_view name);

    // Listeners called after a scene's builder ran, with the new scene.
    static void AddSceneLoaded(Callback<const Scene&> listener);
    static void RemoveSceneLoaded(const Callback<const Scene&>& listener);

    // The names of the objects shown in a hierarchy listing: every live
    // object not marked Unlisted (nor under such an object), as
    // "parent/child" paths, depth first in creation order.
    static std::vector<std::string> SceneListing();

    // Runs a load that was requested inside a frame, then steps the
    // asynchronous loads (frame driver only).
    static void ProcessPendingLoad();
};

}  // namespace citadel::engine

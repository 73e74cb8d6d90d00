/*
 * Keeps one scene active in the shared engine world and replaces it by name. Immediate, deferred
 * and asynchronous requests all end in DoLoadScene, which clears the old roots, switches the
 * active scene, runs the builder and calls the listeners. Requests made inside a frame wait in a
 * single slot, asynchronous ones in a queue, and ProcessPendingLoad serves the slot before the
 * queue. Builders and listeners may call back into this code, so shared state is updated or copied
 * before they run.
 */
#include "platform/engine/SceneManager.h"

#include <algorithm>

#include "platform/engine/EngineLog.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/detail/World.h"

namespace citadel::engine {

// Scans every object in the world and matches by scene handle, so the cost grows with the world
// and not with the scene.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& o : EngineWorld::Get().objects)
        if (!o->IsDying() && !o->transform()->parent() && o->scene().handle == handle) roots.push_back(o.get());
    return roots;
}

Scene SceneManager::GetActiveScene() {
    const auto& w = EngineWorld::Get();
    return Scene{w.activeScene, w.activeSceneName};
}

Scene SceneManager::KeptScene() { return Scene{kKeptSceneHandle, "KeptAcrossLoads"}; }

void SceneManager::RegisterScene(std::string name, Builder builder) {
    EngineWorld::Get().builders[std::move(name)] = std::move(builder);
}

bool SceneManager::HasScene(std::string_view name) {
    const auto& b = EngineWorld::Get().builders;
    return b.find(name) != b.end();
}

namespace {

// Logs and returns false when no scene `name` is registered.
bool Registered(std::string_view name) {
    if (SceneManager::HasScene(name)) return true;
    EngineLog::LogError("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered.");
    return false;
}

// The first asynchronous load is prepared in one step and activated in a
// later one, once allowed.
void StepAsyncLoads() {
    auto& loads = EngineWorld::Get().asyncLoads;
    if (loads.empty()) return;
    const auto head = loads.front();
    // Each call takes one step for the head alone: two queued loads need at least four calls,
    // prepare and activate for the first, then the same for the second.
    if (!head->prepared) {
        head->prepared = true;
        head->SetProgress(0.9f);
        return;
    }
    if (!head->activateWhenReady()) return;
    // Leaves the queue before the load runs, so a builder that queues another load does not
    // disturb it; `head` keeps the operation alive for Finish.
    loads.pop_front();
    detail::DoLoadScene(head->name);
    head->Finish();
}

}  // namespace

bool SceneManager::LoadScene(std::string_view name) {
    if (!Registered(name)) return false;
    // There is one slot, so a second request in the same frame replaces the first. True here means
    // accepted, not yet loaded.
    if (FrameDriver::InFrame()) {
        EngineWorld::Get().pendingLoad = std::string(name);
        return true;
    }
    detail::DoLoadScene(std::string(name));
    return true;
}

bool SceneManager::IsLoadPending() { return EngineWorld::Get().pendingLoad.has_value(); }

OperationPtr SceneManager::LoadSceneAsync(std::string_view name) {
    auto load = std::make_shared<SceneLoadOperation>(std::string(name));
    if (!Registered(name)) {
        load->Finish("scene '" + std::string(name) + "' is not registered");
        return load;
    }
    EngineWorld::Get().asyncLoads.push_back(load);
    return load;
}

void SceneManager::ProcessPendingLoad() {
    auto& w = EngineWorld::Get();
    if (w.pendingLoad) {
        // The slot is emptied before loading; clearing it afterwards would erase a new request
        // made by the builder or a listener.
        const std::string name = std::move(*w.pendingLoad);
        w.pendingLoad.reset();
        detail::DoLoadScene(name);
    }
    StepAsyncLoads();
}

void SceneManager::AddSceneLoaded(Callback<const Scene&> listener) {
    EngineWorld::Get().sceneLoaded.push_back(std::move(listener));
}

void SceneManager::RemoveSceneLoaded(const Callback<const Scene&>& listener) {
    auto& list = EngineWorld::Get().sceneLoaded;
    // Removes the first match only, so a listener added twice needs two removals.
    const auto it = std::find(list.begin(), list.end(), listener);
    if (it != list.end()) list.erase(it);
}

namespace {

void ListInto(const Transform* t, const std::string& prefix, std::vector<std::string>& out) {
    const GameObject* go = t->gameObject();
    // Returning here also skips the children, which leaves out the whole branch.
    if (!go || go->IsDying() || HasFlag(go->objectFlags(), ObjectFlags::Unlisted)) return;
    const std::string path = prefix.empty() ? go->name() : prefix + "/" + go->name();
    out.push_back(path);
    for (const Transform* child : t->children()) ListInto(child, path, out);
}

// Asked of root objects only, so a child's own Unsaved flag has no say.
bool KeptAcrossLoads(const GameObject& root) {
    return root.scene().handle == kKeptSceneHandle || HasFlag(root.objectFlags(), ObjectFlags::Unsaved);
}

}  // namespace

std::vector<std::string> SceneManager::SceneListing() {
    std::vector<std::string> out;
    for (const auto& o : EngineWorld::Snapshot())
        if (!o->transform()->parent()) ListInto(o->transform(), {}, out);
    return out;
}

namespace detail {

void DoLoadScene(const std::string& name) {
    auto& w = EngineWorld::Get();
    // Walks a snapshot because destroying objects changes the world's list; the dying test runs
    // per object, just before its turn.
    for (const auto& o : EngineWorld::Snapshot())
        if (!o->IsDying() && !o->transform()->parent() && !KeptAcrossLoads(*o)) Object::DestroyNow(o.get());
    // Every load takes a new handle, so loading the same name twice gives two scenes that compare
    // unequal.
    w.activeScene = w.nextSceneHandle++;
    w.activeSceneName = name;
    const Scene scene = SceneManager::GetActiveScene();
    const auto found = w.builders.find(name);
    if (found != w.builders.end() && found->second) {
        const auto builder = found->second;  // a builder may re-register scenes
        try {
            builder(scene);
        } catch (...) {
            // A builder that throws does not undo the load: the scene stays active with what was
            // built, and the listeners still run.
            EngineLog::LogException(std::current_exception(), "SceneManager.LoadScene(" + name + ")");
        }
    }
    // Copied so that listeners may add or remove listeners while being called; such changes count
    // from the next load.
    const auto listeners = w.sceneLoaded;
    for (const auto& listener : listeners) {
        try {
            listener(scene);
        } catch (...) {
            EngineLog::LogException(std::current_exception(), "SceneManager.sceneLoaded");
        }
    }
}

}  // namespace detail
}  // namespace citadel::engine

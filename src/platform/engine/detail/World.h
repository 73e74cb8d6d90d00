// Internal state of the engine core shared by its source files. Not part of
// the public interface.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Callback.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"

namespace citadel::engine {

// One asynchronous scene load (SceneManager::LoadSceneAsync).
class SceneLoadOperation final : public Operation {
public:
    explicit SceneLoadOperation(std::string sceneName) : name(std::move(sceneName)) {}
    using Operation::Finish;
    using Operation::SetProgress;

    const std::string name;
    bool prepared = false;
};

inline constexpr int kFirstSceneHandle = 1;
inline constexpr int kKeptSceneHandle = 2;

struct EngineWorld {
    // Every live GameObject, roots and children, in creation order.
    std::vector<std::shared_ptr<GameObject>> objects;
    int activeScene = kFirstSceneHandle;
    std::string activeSceneName;
    int nextSceneHandle = kKeptSceneHandle + 1;
    std::map<std::string, SceneManager::Builder, std::less<>> builders;
    std::optional<std::string> pendingLoad;
    std::deque<std::shared_ptr<SceneLoadOperation>> asyncLoads;
    std::vector<Callback<const Scene&>> sceneLoaded;

    static EngineWorld& Get();
    // Shared owners of every live object, for passes that call out.
    static std::vector<std::shared_ptr<GameObject>> Snapshot() { return Get().objects; }
};

// Calls into components with exceptions contained.
struct ComponentCalls {
    static void Awake(Component& c);
    static void Enable(Component& c);
    static void Disable(Component& c);
    static void Start(Component& c);
    static void Update(Component& c);
    static void LateUpdate(Component& c);
    static void Pause(Component& c, bool paused);
    static void Focus(Component& c, bool focused);
    static void Quit(Component& c);
    static void Destroyed(Component& c);

    static bool NeedsStart(const Component& c) { return !c._started; }
    // Runs `call` over every enabled, active component of every object.
    template <class F>
    static void ForEachActive(F&& call) {
        for (const auto& go : EngineWorld::Snapshot()) {
            if (go->IsDying() || !go->activeInTree()) continue;
            const auto components = go->_components;
            for (const auto& c : components)
                if (!c->IsDying() && c->activeAndEnabled()) call(*c);
        }
    }
};

namespace detail {
void ClearDeferredDestroys();
void DoLoadScene(const std::string& name);
}  // namespace detail

}  // namespace citadel::engine

/*
 * Lets Lua load scenes, directly or through LoadSceneAsync, and ask for the active scene; a script
 * receives only that scene's name, not the scene object.
 */
#include "platform/engine/SceneManager.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_SceneManager(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<SceneManager>("SceneManager")
        .Function("LoadScene", &SceneManager::LoadScene)
        .Function("LoadSceneAsync", &SceneManager::LoadSceneAsync)
        .Function("GetActiveSceneName", [] { return SceneManager::GetActiveScene().name; });
}

}  // namespace citadel::engine

/*
 * Exposes GameUtility to scripts. SetChildLayer is registered twice under one name, through
 * lambdas with explicit parameter types, so a script can pass either a transform or a game object.
 */
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBind.h"
#include "util/GameUtility.h"
#include "util/detail/Bindings.h"

namespace citadel::util {

void Bind_GameUtility(lua::LuaState& state) {
    using namespace citadel::lua;
    using Common::Utils::GameUtility;
    Namespace(state, "Common.Utils")
        .Class<GameUtility>("GameUtility")
        .Constructor<>()
        .Function("SetChildLayer", [](engine::Transform* target, int layer) { GameUtility::SetChildLayer(target, layer); })
        .Function("SetChildLayer", [](engine::GameObject* target, int layer) { GameUtility::SetChildLayer(target, layer); });
}

}  // namespace citadel::util

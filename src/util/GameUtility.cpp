/*
 * Puts a layer on a scene object and its whole subtree by walking the transforms depth first.
 */
#include "util/GameUtility.h"

#include <vector>

#include "platform/engine/GameObject.h"

namespace Common::Utils {

using citadel::engine::Object;

void GameUtility::SetChildLayer(citadel::engine::Transform* target, int layer) {
    if (!target || !Object::IsAlive(target)) return;
    target->gameObject()->SetLayer(layer);
    // Loops over a copy of the child list, so a change to the hierarchy during the walk cannot
    // invalidate the iteration.
    for (citadel::engine::Transform* child : std::vector(target->children())) {
        child->gameObject()->SetLayer(layer);
        SetChildLayer(child, layer);
    }
}

void GameUtility::SetChildLayer(citadel::engine::GameObject* target, int layer) {
    // Checked before target->transform() is called, which the other overload's own check would
    // come too late for.
    if (target && Object::IsAlive(target)) SetChildLayer(target->transform(), layer);
}

}  // namespace Common::Utils

// Layer helper for scene subtrees.
#pragma once

namespace citadel::engine {
class GameObject;
class Transform;
}  // namespace citadel::engine

namespace Common::Utils {

class GameUtility {
public:
    // Sets `layer` on the object of `target`, then on each child in order,
    // recursing into it. A null target is ignored.
    static void SetChildLayer(citadel::engine::Transform* target, int layer);
    static void SetChildLayer(citadel::engine::GameObject* target, int layer);
};

}  // namespace Common::Utils

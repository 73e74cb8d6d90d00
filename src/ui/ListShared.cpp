/*
 * Implements the helpers for the list components' item root, snap-back and position lookup.
 */
#include "ui/ListShared.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UISpringPanel.h"

namespace listshared {

using citadel::engine::GameObject;
using citadel::engine::Transform;
using citadel::engine::Vector3;
using Movement = citadel::uikit::UIScrollPane::Movement;

// Searching first makes repeated calls reuse one root instead of stacking new ones.
Transform* FindOrMakeRoot(Transform& owner) {
    if (Transform* root = owner.Find("ROOT")) return root;
    GameObject* made = GameObject::Create("ROOT");
    made->transform()->SetParent(&owner, false);
    made->transform()->SetLocalScale(Vector3::one());
    return made->transform();
}

void SnapBackIfBeyondStart(GameObject& panelObject, Vector3 origin, Movement movement, float strength) {
    const Vector3 at = panelObject.transform()->localPosition();
    // With the origin at y 0, a vertical panel at -30 springs back and one at 30 stays. Other
    // movements than these two never do.
    const bool beyond = movement == Movement::Vertical ? at.y < origin.y : movement == Movement::Horizontal && at.x > origin.x;
    if (beyond) citadel::uikit::UISpringPanel::Begin(panelObject, origin, strength);
}

const Vector3* PositionAt(const std::vector<Vector3>& positions, long long i) {
    // The signed index lets a negative result of a caller's arithmetic be caught before the cast.
    return i >= 0 && i < static_cast<long long>(positions.size()) ? &positions[static_cast<std::size_t>(i)] : nullptr;
}

}  // namespace listshared

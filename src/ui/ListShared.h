// Pieces the list components share: the item root they hang their views
// under, the snap-back after a drag past the start, and the bounds-safe
// lookup of a precomputed position.
#pragma once

#include <vector>

#include "platform/engine/Vector.h"
#include "platform/ui/UIScrollPane.h"

namespace citadel::engine {
class GameObject;
class Transform;
}  // namespace citadel::engine

namespace listshared {

// The descendant "ROOT" of `owner`, made (scale 1) when missing.
citadel::engine::Transform* FindOrMakeRoot(citadel::engine::Transform& owner);
// Springs the panel on `panelObject` back to `origin` when a drag left it
// beyond the start (vertical: below the origin, horizontal: right of it).
void SnapBackIfBeyondStart(citadel::engine::GameObject& panelObject, citadel::engine::Vector3 origin,
                           citadel::uikit::UIScrollPane::Movement movement, float strength);
// positions[i], or nullptr when i is outside the list.
const citadel::engine::Vector3* PositionAt(const std::vector<citadel::engine::Vector3>& positions, long long i);

}  // namespace listshared

// Settings of a formation of item objects laid out in rows and columns from
// a template, for scripts that build it a few items per frame. The scripts
// do the building and fill the item list; this component holds the
// settings, hides the template so it never shows itself, and hands out the
// built items.
//
// The template check runs when the component awakes: set `template_` on an
// inactive object before activating it (as a scene loader does), or the
// component logs "<name>template为空".
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Vector.h"

namespace GameFramework {

class LuaAsynPhalanx final : public citadel::engine::Component {
public:
    std::int32_t maxRows = 4;
    std::int32_t maxColumns = 4;
    bool isRowFirst = true;
    // Script name "template" (a C++ keyword).
    citadel::engine::Handle<citadel::engine::GameObject> template_;
    citadel::engine::Vector2 spacing{100.0f, 100.0f};
    std::int32_t firstCount = 0;
    std::int32_t asynCount = 0;
    float asynTime = 0.2f;
    std::int32_t _curBuildingIndex = 0;
    std::vector<citadel::engine::Handle<citadel::engine::GameObject>> _items;

    // A copy of the built items (destroyed ones read as missing).
    std::vector<citadel::engine::Handle<citadel::engine::GameObject>> items() const { return _items; }

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace GameFramework

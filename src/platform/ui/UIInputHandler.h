// The UI's input handler: the component on a UI camera that turns touches
// and clicks into events for the widgets that camera shows. Switching it
// off (the component's enabled flag) stops all UI input through that
// camera; the event routing itself comes with the widgets that take input.
#pragma once

#include "platform/engine/Component.h"

namespace citadel::uikit {

class UIInputHandler final : public engine::Component {
public:
    // The handler on `camera`'s object; nullptr when none.
    static UIInputHandler* On(const engine::Component* camera);

    std::shared_ptr<engine::Component> CopyForClone() const override;
};

}  // namespace citadel::uikit

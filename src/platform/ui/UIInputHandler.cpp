#include "platform/ui/UIInputHandler.h"

#include "platform/engine/GameObject.h"

namespace citadel::uikit {

UIInputHandler* UIInputHandler::On(const engine::Component* camera) {
    return camera && camera->gameObject() ? camera->gameObject()->GetComponent<UIInputHandler>() : nullptr;
}

std::shared_ptr<engine::Component> UIInputHandler::CopyForClone() const {
    return CopyAs<UIInputHandler>([](UIInputHandler&) {});
}

}  // namespace citadel::uikit

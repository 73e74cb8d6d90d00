/*
 * Relays pointer events from a list item to the scroll view's receiver, which is looked up anew
 * for each event, so a changed or destroyed target needs no extra handling.
 */
#include "platform/ui/UIDragScrollForwarder.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"

namespace citadel::uikit {

UIScrollReceiver* UIDragScrollForwarder::receiver() const {
    const engine::GameObject* target = _scrollView.Get();
    return target ? target->GetComponent<UIScrollReceiver>() : nullptr;
}

void UIDragScrollForwarder::OnPress(bool isPressed) {
    if (UIScrollReceiver* r = receiver()) r->OnScrollPress(isPressed);
}

void UIDragScrollForwarder::OnDrag(engine::Vector2 delta) {
    if (UIScrollReceiver* r = receiver()) r->OnScrollDrag(delta);
}

void UIDragScrollForwarder::OnScroll(float delta) {
    if (UIScrollReceiver* r = receiver()) r->OnScrollWheel(delta);
}

// The copy first takes the same target; RemapReferences then passes it through the clone map.
std::shared_ptr<engine::Component> UIDragScrollForwarder::CopyForClone() const {
    return CopyAs<UIDragScrollForwarder>([this](UIDragScrollForwarder& copy) { copy._scrollView = _scrollView; });
}

void UIDragScrollForwarder::RemapReferences(const engine::CloneMap& map) { _scrollView = map.Map(_scrollView); }

}  // namespace citadel::uikit

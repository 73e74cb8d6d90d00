// Passes the presses, drags and scroll-wheel turns on an object (a list
// item) to the scroll view that shows it, so that dragging an item scrolls
// the list. The scroll view is the first component on the target object
// that is a UIScrollReceiver; without one the events go nowhere.
#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/UIEventHandler.h"

namespace citadel::engine {
class GameObject;
}

namespace citadel::uikit {

// What a scroll view takes from its forwarders.
class UIScrollReceiver {
public:
    virtual ~UIScrollReceiver() = default;
    virtual void OnScrollPress(bool isPressed) = 0;
    virtual void OnScrollDrag(engine::Vector2 delta) = 0;
    virtual void OnScrollWheel(float delta) = 0;

protected:
    UIScrollReceiver() = default;
    UIScrollReceiver(const UIScrollReceiver&) = default;
    UIScrollReceiver& operator=(const UIScrollReceiver&) = default;
};

class UIDragScrollForwarder final : public engine::Component, public UIEventHandler {
public:
    engine::GameObject* scrollView() const { return _scrollView.Get(); }
    void SetScrollView(engine::GameObject* scrollView) { _scrollView = scrollView; }
    // The receiver on the scroll view object; nullptr when none.
    UIScrollReceiver* receiver() const;

    void OnPress(bool isPressed) override;
    void OnDrag(engine::Vector2 delta) override;
    void OnScroll(float delta) override;

    std::shared_ptr<engine::Component> CopyForClone() const override;
    void RemapReferences(const engine::CloneMap& map) override;

private:
    engine::Handle<engine::GameObject> _scrollView;
};

}  // namespace citadel::uikit

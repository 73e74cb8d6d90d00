// Centres a scroll pane on the child of this object nearest to the middle
// of the pane's window: when a drag on the pane finishes (it takes the
// pane's onDragFinished when it starts) and whenever Recenter is called.
// The pane's panel springs there (UISpringPanel) with `springStrength`;
// onFinished is called when it arrives, at once when nothing had to move.
// Only active children count, measured along the axes the pane moves.
// Main thread only.
#pragma once

#include <memory>

#include "platform/engine/Callback.h"
#include "platform/engine/Component.h"

namespace citadel::engine {
class GameObject;
}

namespace citadel::uikit {

class UIScrollPane;

class UICentreOnChild : public engine::Component {
public:
    float springStrength = 8.0f;
    Callback<> onFinished;

    // The child centred last; nullptr before the first centring.
    engine::GameObject* centeredObject() const { return _centered.Get(); }
    // The pane on this object or the nearest above; nullptr when none.
    UIScrollPane* scrollPane() const;

    void Recenter();
    // Springs the pane so that `target` sits in the middle of its window;
    // nothing when there is no pane or target.
    void CenterOn(engine::GameObject* target);

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Start() override;

private:
    void Finished();

    engine::Handle<engine::GameObject> _centered;
};

}  // namespace citadel::uikit

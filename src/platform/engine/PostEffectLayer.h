// The post-processing layer of a camera: the settings an effect kit reads
// to draw screen effects after the camera's pass. Nothing is drawn here;
// the settings are kept so code that sets them up can be checked.
//
// The final pass settings say how the kit finishes the picture: which edge
// smoothing it runs (and, for the fast approximate kind, whether in its
// fast mode and whether it keeps the alpha channel), whether it stops
// invalid numbers (NaN, infinities) from spreading through the effects,
// and whether it copies the result straight into the camera's target.
//
// The trigger is the transform whose position selects the effect volumes
// that apply; the volume mask selects the layers those volumes are on. The
// resources are the kit's shaders and textures, held for it and never read
// here. A copy's trigger follows the copy when it lay in the copied tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Component.h"

namespace citadel::engine {

enum class EdgeSmoothing : int { None = 0, FastApproximate = 1, Subpixel = 2, Temporal = 3 };

struct FinalPassSettings {
    EdgeSmoothing smoothing = EdgeSmoothing::None;
    bool fastMode = false;
    bool keepAlpha = false;
    bool stopInvalidNumbers = false;
    bool blitToCameraTarget = false;
};

class PostEffectLayer final : public Component {
public:
    // Takes the effect kit's resources and their name; the layer counts as
    // set up from then on.
    void Init(std::shared_ptr<const void> resources, std::string resourcesName);
    bool isInitialised() const { return _initialised; }
    const std::shared_ptr<const void>& resources() const { return _resources; }
    const std::string& resourcesName() const { return _resourcesName; }

    Transform* trigger() const { return _trigger.Get(); }
    void SetTrigger(Transform* trigger) { _trigger = trigger; }
    // Bit 1 << layer per layer; 0 (none) until set.
    std::int32_t volumeMask() const { return _volumeMask; }
    void SetVolumeMask(std::int32_t mask) { _volumeMask = mask; }

    const FinalPassSettings& finalPass() const { return _finalPass; }
    void SetFinalPass(const FinalPassSettings& settings) { _finalPass = settings; }

    std::shared_ptr<Component> CopyForClone() const override;
    void RemapReferences(const CloneMap& map) override;

private:
    Handle<Transform> _trigger;
    std::int32_t _volumeMask = 0;
    std::shared_ptr<const void> _resources;
    std::string _resourcesName;
    bool _initialised = false;
    FinalPassSettings _finalPass;
};

}  // namespace citadel::engine

/*
 * Keeps an effect kit's settings and carries them through cloning: CopyForClone copies the fields,
 * then RemapReferences corrects the trigger.
 */
#include "platform/engine/PostEffectLayer.h"

#include "platform/engine/Template.h"

namespace citadel::engine {

void PostEffectLayer::Init(std::shared_ptr<const void> resources, std::string resourcesName) {
    _resources = std::move(resources);
    _resourcesName = std::move(resourcesName);
    _initialised = true;
}

std::shared_ptr<Component> PostEffectLayer::CopyForClone() const {
    return CopyAs<PostEffectLayer>([this](PostEffectLayer& copy) {
        // Still points into the source tree here; RemapReferences swaps it through the clone map.
        copy._trigger = _trigger;
        copy._volumeMask = _volumeMask;
        copy._resources = _resources;
        copy._resourcesName = _resourcesName;
        copy._initialised = _initialised;
        copy._finalPass = _finalPass;
    });
}

void PostEffectLayer::RemapReferences(const CloneMap& map) { _trigger = map.Map(_trigger); }

}  // namespace citadel::engine

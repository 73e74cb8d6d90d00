/*
 * Keeps a process-wide list of projectors, which OnEnable and OnDisable fill and empty, and turns
 * its entries into draw commands. DrawAllFor walks that list for one camera, filters it by layer
 * and records a material copy with the combined matrix. The matrices come from Camera's own
 * helpers.
 */
#include "platform/engine/Projector.h"

#include <algorithm>

#include "platform/engine/Camera.h"
#include "platform/engine/Drawing.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/EnabledList.h"

namespace citadel::engine {
namespace {

EnabledList<Projector>& EnabledProjectors() {
    static EnabledList<Projector> projectors;
    return projectors;
}

}  // namespace

void Projector::SetFieldOfView(float degrees) {
    // NaN fails both comparisons, so it too leaves the old angle in place.
    if (degrees > 0.0f && degrees < 180.0f) _s.fieldOfView = degrees;
}

Matrix4x4 Projector::ViewMatrix() const { return Camera::ViewMatrixFor(*transform()); }

Matrix4x4 Projector::ProjectionMatrix() const {
    return Camera::ProjectionFor(_s.orthographic ? Projection::Orthographic : Projection::Perspective,
                                 {_s.fieldOfView, _s.orthoHalfHeight, _s.aspect, _s.nearPlane, _s.farPlane});
}

void Projector::OnEnable() { EnabledProjectors().Add(this); }

void Projector::OnDisable() { EnabledProjectors().Remove(this); }

std::vector<Projector*> Projector::AllEnabled() { return EnabledProjectors().Live(); }

void Projector::DrawAllFor(const Camera& camera) {
    if (!DrawRecorder::recording()) return;
    const auto mask = static_cast<std::uint32_t>(camera.cullMask());
    for (Projector* p : AllEnabled()) {
        const int layer = p->gameObject()->layer();
        // The range test must precede the shift, which is undefined for a negative count or for 32
        // and above. Layer 5 with mask 0x20 gives 0x20 >> 5 = 1, so it is drawn; layer 4 gives 2,
        // whose low bit is 0, so it is skipped.
        if (!p->_s.material || layer < 0 || layer >= 32 || (mask >> layer & 1u) == 0) continue;
        DrawCommand c;
        c.op = DrawOp::Projector;
        c.material = Material::Copy(*p->_s.material, p->_s.material->name());
        c.mask = p->_s.ignoreLayers;
        c.matrix = p->ProjectionMatrix() * p->ViewMatrix();
        DrawRecorder::Record(std::move(c));
    }
}

std::shared_ptr<Component> Projector::CopyForClone() const {
    return CopyAs<Projector>([this](Projector& copy) { copy._s = _s; });
}

}  // namespace citadel::engine

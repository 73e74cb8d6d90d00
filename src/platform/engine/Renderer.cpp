#include "platform/engine/Renderer.h"

#include "platform/engine/GameObject.h"

namespace citadel::engine {

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    _shared = std::move(material);
    _ownCopy = false;
}

Material* Renderer::material() {
    if (!_shared) return nullptr;
    if (!_ownCopy) {
        _shared = Material::Instantiate(*_shared);
        _ownCopy = true;
    }
    return _shared.get();
}

void Renderer::CopyRendererInto(Renderer& copy) const {
    copy._shared = _ownCopy && _shared ? Material::Instantiate(*_shared) : _shared;
    copy._ownCopy = _ownCopy && _shared;
    copy._sortingOrder = _sortingOrder;
}

Bounds Renderer::bounds() const { return {transform()->position(), Vector3::zero()}; }

Bounds MeshRenderer::bounds() const {
    const auto* holder = gameObject()->GetComponent<MeshHolder>();
    if (!holder || !holder->sharedMesh()) return Renderer::bounds();
    return holder->sharedMesh()->bounds.Transformed(transform()->localToWorldMatrix());
}

ParticleSystemRenderer* ParticleSystem::renderer() const {
    return gameObject() ? gameObject()->GetComponent<ParticleSystemRenderer>() : nullptr;
}

}  // namespace citadel::engine

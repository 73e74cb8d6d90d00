// The skinned mesh renderer and the combining of skinned parts.
#include <string_view>
#include <unordered_map>

#include "platform/engine/GameObject.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SkinCombine.h"
#include "platform/engine/Template.h"

namespace citadel::engine {

// Position matters: entry i belongs to bind pose i of the mesh, so a handle that yields null keeps
// its place instead of being skipped.
std::vector<Transform*> SkinnedMeshRenderer::bones() const {
    std::vector<Transform*> out;
    out.reserve(_bones.size());
    for (const auto& bone : _bones) out.push_back(bone.Get());
    return out;
}

void SkinnedMeshRenderer::SetBones(const std::vector<Transform*>& bones) {
    _bones.clear();
    _bones.reserve(bones.size());
    for (Transform* bone : bones) _bones.emplace_back(bone);
}

// Bounds set on the renderer win over the mesh's; without a mesh the stored ones are all there is.
Bounds SkinnedMeshRenderer::localBounds() const {
    if (_ownBounds || !_mesh) return _localBounds;
    return _mesh->bounds;
}

// The local bounds are taken to lie in the root bone's space, or in the renderer's own when there
// is no root bone, and are carried to world space from there.
Bounds SkinnedMeshRenderer::bounds() const {
    const Transform* root = rootBone();
    if (!root) root = transform();
    return localBounds().Transformed(root->localToWorldMatrix());
}

// Gives one matrix per bind pose, whatever the length of the bone list, so the influences' bone
// indices stay valid. Each takes a bind-space vertex into the bone's space and then to world
// space.
std::vector<Matrix4x4> SkinnedMeshRenderer::SkinMatrices() const {
    std::vector<Matrix4x4> skin;
    if (!_mesh) return skin;
    const Matrix4x4 own = transform()->localToWorldMatrix();
    skin.reserve(_mesh->bindPoses.size());
    for (std::size_t i = 0; i < _mesh->bindPoses.size(); ++i) {
        // A bone that is null or beyond the end of the list falls back to the renderer's own
        // matrix, so its vertices move rigidly with the renderer.
        const Transform* bone = i < _bones.size() ? _bones[i].Get() : nullptr;
        skin.push_back(bone ? bone->localToWorldMatrix() * _mesh->bindPoses[i] : own);
    }
    return skin;
}

// Clears the output first, so without a mesh the caller gets an empty list and not the previous
// pose.
void SkinnedMeshRenderer::PoseVertices(std::vector<Vector3>& out) const {
    out.clear();
    if (!_mesh) return;
    SkinVertices(*_mesh, SkinMatrices(), transform()->localToWorldMatrix(), _quality, out);
}

// The copied bones and root bone still refer to the source's transforms; RemapReferences later
// passes them through the clone map.
std::shared_ptr<Component> SkinnedMeshRenderer::CopyForClone() const {
    auto copy = CopyRenderer<SkinnedMeshRenderer>();
    auto& skinned = static_cast<SkinnedMeshRenderer&>(*copy);
    skinned._mesh = _mesh;
    skinned._bones = _bones;
    skinned._rootBone = _rootBone;
    skinned._quality = _quality;
    skinned._updateWhenOffscreen = _updateWhenOffscreen;
    skinned._localBounds = _localBounds;
    skinned._ownBounds = _ownBounds;
    return copy;
}

void SkinnedMeshRenderer::RemapReferences(const CloneMap& map) {
    for (auto& bone : _bones) bone = map.Map(bone);
    _rootBone = map.Map(_rootBone);
}

// Walks with an explicit stack instead of recursion. Children are pushed in reverse so that the
// first is popped first: a root with children A and B, where A has child A1, gives root, A, A1, B.
std::vector<Transform*> CollectHierarchy(Transform* root) {
    std::vector<Transform*> out;
    if (!root) return out;
    std::vector<Transform*> stack{root};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        out.push_back(t);
        const auto& children = t->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

namespace {

constexpr int kMissing = -1;

// Builds the combined mesh in a fixed order of calls: Reserve once over all parts, Add for each
// part with a mesh, then Finish once, which moves the result out and leaves the combiner spent.
class Combiner {
public:
    Combiner(const std::vector<Transform*>& skeleton, const CombineOptions& options) : _options(options) {
        // emplace leaves an existing key alone, which makes the first transform of a name win;
        // null entries are skipped.
        for (Transform* t : skeleton)
            if (t) _byName.emplace(t->gameObject()->name(), t);  // the first of a name stays
        _out.mesh = std::make_shared<Mesh>("Combined Mesh");
    }

    // Must run before the first Add: besides reserving memory it decides whether the result has
    // normals and UVs at all. One part having them is enough, and AppendVertices then pads the
    // parts that lack them.
    void Reserve(const std::vector<SkinnedPart>& parts) {
        std::size_t vertices = 0;
        for (const SkinnedPart& part : parts)
            if (part.mesh) {
                vertices += part.mesh->vertexCount();
                _withNormals = _withNormals || !part.mesh->normals.empty();
                _withUv = _withUv || !part.mesh->uv.empty();
            }
        Mesh& m = *_out.mesh;
        m.vertices.reserve(vertices);
        m.influences.reserve(vertices);
        if (_withNormals) m.normals.reserve(vertices);
        if (_withUv) m.uv.reserve(vertices);
    }

    void Add(const SkinnedPart& part) {
        const Mesh& mesh = *part.mesh;
        const std::vector<int> remap = MatchBones(part);
        // Taken before the vertices are appended, since it is the offset of this part's indices.
        // After a first part of 100 vertices, index 5 of the second becomes 105.
        const auto base = static_cast<std::uint32_t>(_out.mesh->vertices.size());
        AppendVertices(mesh, remap);
        for (std::size_t s = 0; s < mesh.subMeshes.size(); ++s)
            AppendSubMesh(mesh.subMeshes[s], base, s < part.materials.size() ? part.materials[s] : nullptr);
    }

    CombinedSkin Finish() {
        Mesh& m = *_out.mesh;
        // Runs after all parts are added, when the bone list is complete; bones and bindPoses grow
        // together in BoneSlot, so one index serves both.
        if (_options.bindPosesFromSkeleton && _options.skeletonRoot) {
            const Matrix4x4 root = _options.skeletonRoot->localToWorldMatrix();
            for (std::size_t i = 0; i < _out.bones.size(); ++i)
                m.bindPoses[i] = _out.bones[i]->worldToLocalMatrix() * root;
        }
        m.RecalculateBounds();
        return std::move(_out);
    }

private:
    // Maps the part's bone indices to combined ones. Names Hip, Tail, Head on a skeleton without
    // Tail give 0, -1, 1 for the first part. A name without a bind pose gets the identity.
    std::vector<int> MatchBones(const SkinnedPart& part) {
        std::vector<int> remap(part.boneNames.size(), kMissing);
        for (std::size_t j = 0; j < part.boneNames.size(); ++j) {
            const auto found = _byName.find(part.boneNames[j]);
            if (found == _byName.end()) {
                _out.missingBones.push_back(part.boneNames[j]);
                continue;
            }
            remap[j] = BoneSlot(found->second, j < part.mesh->bindPoses.size() ? part.mesh->bindPoses[j]
                                                                               : Matrix4x4::identity());
        }
        return remap;
    }

    int BoneSlot(Transform* bone, const Matrix4x4& bindPose) {
        if (_options.sharing == BoneSharing::Shared) {
            // The slot offered is the index the bone would get if pushed next; if the bone is
            // already known, its earlier slot is returned and the first bind pose stays.
            const auto [it, added] = _slotOf.emplace(bone, static_cast<int>(_out.bones.size()));
            if (!added) return it->second;
        }
        _out.bones.push_back(bone);
        _out.mesh->bindPoses.push_back(bindPose);
        return static_cast<int>(_out.bones.size()) - 1;
    }

    // Every per-vertex array in use must grow by exactly n here, or later parts' data would slide
    // onto the wrong vertices.
    void AppendVertices(const Mesh& mesh, const std::vector<int>& remap) {
        Mesh& m = *_out.mesh;
        const std::size_t n = mesh.vertexCount();
        m.vertices.insert(m.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
        if (_withNormals) AppendOrFill(m.normals, mesh.normals, n);
        if (_withUv) AppendOrFill(m.uv, mesh.uv, n);
        if (mesh.influences.size() != n) {
            m.influences.resize(m.influences.size() + n);  // no weights: follows the renderer
            return;
        }
        for (const BoneInfluence& in : mesh.influences) {
            BoneInfluence out;
            for (std::size_t k = 0; k < 4; ++k) {
                const std::size_t b = in.bone[k];
                // Written as a negated comparison so that a NaN weight is dropped too. The range
                // check covers indices beyond the part's name list. Dropped slots keep their
                // defaults, and the remaining weights are not rescaled here.
                if (!(in.weight[k] > 0.0f) || b >= remap.size() || remap[b] == kMissing) continue;
                out.bone[k] = static_cast<std::uint16_t>(remap[b]);
                out.weight[k] = in.weight[k];
            }
            m.influences.push_back(out);
        }
    }

    // An array of any other length than n is replaced by n value-initialised elements, not copied
    // in part.
    template <class T>
    static void AppendOrFill(std::vector<T>& to, const std::vector<T>& from, std::size_t n) {
        if (from.size() == n) to.insert(to.end(), from.begin(), from.end());
        else to.resize(to.size() + n);
    }

    // Sub-meshes and materials are added in pairs, so their indices agree. When merging, materials
    // A, B, A give two sub-meshes: the third list is appended to sub-mesh 0.
    void AppendSubMesh(const std::vector<std::uint32_t>& indices, std::uint32_t base,
                       const std::shared_ptr<Material>& material) {
        Mesh& m = *_out.mesh;
        std::size_t target = m.subMeshes.size();
        if (_options.mergeByMaterial && material) {
            const auto [it, added] = _subMeshOf.emplace(material.get(), target);
            target = it->second;
            if (!added) {
                Append(m.subMeshes[target], indices, base);
                return;
            }
        }
        m.subMeshes.emplace_back();
        _out.materials.push_back(material);
        Append(m.subMeshes[target], indices, base);
    }

    // Shifts the indices by the part's first vertex while copying them behind those already there.
    static void Append(std::vector<std::uint32_t>& to, const std::vector<std::uint32_t>& indices, std::uint32_t base) {
        const std::size_t start = to.size();
        to.resize(start + indices.size());
        for (std::size_t i = 0; i < indices.size(); ++i) to[start + i] = indices[i] + base;
    }

    // Held by reference, so the options must outlive the combiner.
    const CombineOptions& _options;
    // The keys are views that own no text, so the names they point into must stay unchanged while
    // the combiner is in use.
    std::unordered_map<std::string_view, Transform*> _byName;
    std::unordered_map<const Transform*, int> _slotOf;
    std::unordered_map<const Material*, std::size_t> _subMeshOf;
    CombinedSkin _out;
    bool _withNormals = false, _withUv = false;
};

}  // namespace

CombinedSkin CombineSkinnedParts(const std::vector<SkinnedPart>& parts, const std::vector<Transform*>& skeleton,
                                 const CombineOptions& options) {
    Combiner combiner(skeleton, options);
    combiner.Reserve(parts);
    for (const SkinnedPart& part : parts)
        if (part.mesh) combiner.Add(part);
    return combiner.Finish();
}

}  // namespace citadel::engine

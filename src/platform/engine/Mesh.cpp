/*
 * Counts a mesh's triangles, checks that its arrays fit together, and moves its vertices by bone
 * matrices. Skinning trims each vertex's influences to the requested number, blends the positions
 * the remaining bones give, and divides by the weight actually used. It does not call the
 * consistency check, but skips bones without a matrix by itself.
 */
#include "platform/engine/Mesh.h"

#include <algorithm>

namespace citadel::engine {

std::size_t Mesh::triangleCount() const {
    std::size_t n = 0;
    // Integer division leaves out a trailing partial triangle, which Check() reports.
    for (const auto& sub : subMeshes) n += sub.size() / 3;
    return n;
}

std::string Mesh::Check() const {
    // Stops at the first problem found. Empty attribute arrays pass, since they are optional.
    const std::size_t n = vertices.size();
    if (!normals.empty() && normals.size() != n) return "normals do not match the vertices";
    if (!uv.empty() && uv.size() != n) return "texture coordinates do not match the vertices";
    if (!influences.empty() && influences.size() != n) return "bone influences do not match the vertices";
    for (std::size_t s = 0; s < subMeshes.size(); ++s) {
        if (subMeshes[s].size() % 3 != 0) return "sub-mesh " + std::to_string(s) + " holds a partial triangle";
        for (std::uint32_t index : subMeshes[s])
            if (index >= n) return "sub-mesh " + std::to_string(s) + " refers past the vertices";
    }
    for (const BoneInfluence& influence : influences)
        for (int k = 0; k < 4; ++k)
            if (influence.weight[static_cast<std::size_t>(k)] != 0.0f &&
                influence.bone[static_cast<std::size_t>(k)] >= bindPoses.size())
                return "a bone influence has no bind pose";
    return {};
}

namespace {

int InfluencesUsed(BonesPerVertex quality) {
    switch (quality) {
        case BonesPerVertex::One: return 1;
        case BonesPerVertex::Two: return 2;
        case BonesPerVertex::Auto:
        case BonesPerVertex::Four: return 4;
    }
    // Reached only by a value outside the enumerators, which a cast can produce.
    return 4;
}

// The `used` strongest influences of a vertex, strongest first.
BoneInfluence Strongest(const BoneInfluence& in, int used) {
    if (used >= 4) return in;
    std::array<int, 4> order{0, 1, 2, 3};
    // A stable sort keeps equal weights in slot order, so the choice between them is predictable.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return in.weight[static_cast<std::size_t>(a)] > in.weight[static_cast<std::size_t>(b)];
    });
    // Slots past the used count keep weight 0, which SkinVertices() skips.
    BoneInfluence out;
    for (int k = 0; k < used; ++k) {
        const auto from = static_cast<std::size_t>(order[static_cast<std::size_t>(k)]);
        out.bone[static_cast<std::size_t>(k)] = in.bone[from];
        out.weight[static_cast<std::size_t>(k)] = in.weight[from];
    }
    return out;
}

}  // namespace

void SkinVertices(const Mesh& mesh, const std::vector<Matrix4x4>& skin, const Matrix4x4& fallback,
                  BonesPerVertex quality, std::vector<Vector3>& out) {
    const std::size_t n = mesh.vertices.size();
    out.resize(n);
    // Unless there is exactly one influence per vertex, the whole mesh follows the fallback
    // matrix.
    const bool skinned = mesh.influences.size() == n;
    const int used = InfluencesUsed(quality);
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 v = mesh.vertices[i];
        if (!skinned) {
            out[i] = fallback.MultiplyPoint3x4(v);
            continue;
        }
        const BoneInfluence influence = Strongest(mesh.influences[i], used);
        Vector3 sum;
        float total = 0.0f;
        for (std::size_t k = 0; k < 4; ++k) {
            const float w = influence.weight[k];
            // Written as a negation so that a NaN weight is skipped along with zero and negative
            // ones.
            if (!(w > 0.0f) || influence.bone[k] >= skin.size()) continue;
            sum += skin[influence.bone[k]].MultiplyPoint3x4(v) * w;
            total += w;
        }
        // Makes up for dropped influences: weights 0.5 and 0.3 left from four total 0.8 and count
        // as 0.625 and 0.375.
        out[i] = total > 0.0f ? sum / total : fallback.MultiplyPoint3x4(v);
    }
}

}  // namespace citadel::engine

// Arbitrary bytes as a ".glb" or ".gltf" file: loading must refuse anything
// damaged without crashing, and a model that loads must hold meshes that
// pass their own check, bone lists that fit their bind poses, and clips
// that sample anywhere in time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/model/Model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    citadel::model::ModelLimits limits;
    limits.maxAccessorCount = 1u << 16;
    limits.maxTotalVertices = 1u << 17;
    const auto model = citadel::model::LoadModel(bytes, "fuzz", nullptr, limits);
    if (!model) return 0;
    for (const auto& part : model->parts) {
        if (!part.mesh->Check().empty()) __builtin_trap();
        if (part.skin >= 0 && part.boneNames.size() != part.mesh->bindPoses.size()) __builtin_trap();
    }
    for (const auto& clip : model->clips)
        for (std::size_t i = 0; i < clip->tracks().size(); ++i)
            for (float t : {-1.0f, 0.0f, 0.37f, clip->length(), 1e9f}) {
                citadel::engine::BonePose pose;
                citadel::engine::TrackCursors cursors;
                clip->SampleTrack(i, clip->WrapTime(t), pose, cursors);
            }
    model->Instantiate();
    citadel::engine::ResetEngine();
    return 0;
}

// Pictures of posed models, drawn in software: every skinned and plain mesh
// renderer under an object, at its bones' current pose, flat-shaded with a
// depth buffer, and the bones over it as lines from each bone to its parent
// bone. For looking at content without a device: the view is orthographic,
// turned about the vertical by `yawDegrees` from the front (the camera on
// the model's +Z side looking back at it) and tilted down by
// `pitchDegrees`, and framed to fit everything drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Color.h"

namespace citadel::engine {
class GameObject;
}

namespace citadel::model {

struct PictureOptions {
    int width = 512;
    int height = 512;
    float yawDegrees = 30.0f;
    float pitchDegrees = 10.0f;
    bool drawBones = true;
    engine::Color background{0.13f, 0.14f, 0.17f, 1.0f};
    engine::Color boneColor{1.0f, 0.85f, 0.2f, 1.0f};
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows top to bottom
    int triangles = 0;               // triangles that covered a pixel
    int bones = 0;                   // bone lines drawn
};

// Draws `root` and everything under it (active objects only). Sizes are
// clamped to [1, 4096].
Picture DrawModelPicture(const engine::GameObject& root, const PictureOptions& options = {});

// Writes the picture as an 8-bit RGBA PNG; false with `error` set when the
// file cannot be written.
bool WritePng(const Picture& picture, const std::string& path, std::string* error = nullptr);

}  // namespace citadel::model

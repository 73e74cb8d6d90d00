// Packs pictures into one atlas picture and its sprite table, the way
// `citadel-pack atlas` makes atlases. Deterministic: the same pictures and
// options give the same bytes. Each picture is trimmed of its fully
// transparent margin first (the margin is kept as the sprite's padding,
// unless the sprite has a border); pictures are then placed on shelves,
// tallest first (ties by name), in the smallest picture with power-of-two
// sides (from 16 x 16, doubling width and height in turn) they fit, with
// `padding` clear pixels between sprites.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UIAtlas.h"

namespace citadel::engine {
class PixelTexture;
}

namespace citadel::uikit {

struct AtlasSource {
    std::string name;
    std::shared_ptr<engine::PixelTexture> picture;
    // left, bottom, right, top kept unscaled when sliced; all 0: none.
    int border[4] = {0, 0, 0, 0};
};

struct AtlasPackOptions {
    int padding = 1;
    int maxSize = 4096;
    bool trim = true;
};

struct PackedAtlas {
    std::shared_ptr<engine::PixelTexture> picture;
    std::vector<UISpriteData> sprites;  // by name
};

// nullopt with `error` set when names repeat or are empty, or the pictures
// do not fit in maxSize x maxSize.
std::optional<PackedAtlas> PackAtlas(std::vector<AtlasSource> sources, const AtlasPackOptions& options,
                                     std::string* error = nullptr);

}  // namespace citadel::uikit

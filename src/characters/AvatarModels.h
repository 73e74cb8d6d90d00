// What the avatar's scripts need around it that the engine has no script
// face for: a character model asset built into the scene, and a picture of
// an assembled character at its current pose (the software rasteriser of
// the model library), written into the client's data folder.
#pragma once

#include <string>
#include <vector>

#include "platform/bundle/Asset.h"

namespace citadel::engine {
class GameObject;
}

class AvatarModels {
public:
    // The model of a "glb"/"gltf" asset built into the scene (its node
    // tree, skinned parts and an animator over its clips); nullptr when the
    // asset holds no model.
    static citadel::engine::GameObject* Instantiate(const citadel::bundle::AssetPtr& asset);
    // The names of the asset model's clips, in file order (empty for no model).
    static std::vector<std::string> ClipNames(const citadel::bundle::AssetPtr& asset);
    // Draws `root` and what is active under it (skinned meshes at their
    // bones' pose, and the bones) into the data-folder file `fileName` as
    // a PNG of width x height pixels. False (logged) for a missing object,
    // a name that leaves the data folder, or a file that cannot be written.
    static bool WritePicture(const citadel::engine::GameObject* root, const std::string& fileName, int width,
                             int height);
};

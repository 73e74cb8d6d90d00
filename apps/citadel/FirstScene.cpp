/*
 * Fills the starting scene by opening one bundle file, instantiating its prefab assets one after
 * another and unloading the bundle at the end. A missing or unopenable bundle gives a logged
 * message and a count of zero.
 */
#include "FirstScene.h"

#include <filesystem>

#include "diagnostics/Logger.h"
#include "platform/bundle/AssetBundle.h"
#include "platform/engine/Prefab.h"

namespace citadel::app {

namespace {
constexpr const char* kFirstSceneBundle = "scene/first";
}

int LoadFirstScene(const std::string& contentFolder) {
    const std::string file = contentFolder + "/and/" + kFirstSceneBundle + ".respak";
    std::error_code ec;
    // The error-code overload does not throw for a failed lookup; that reads as an absent file.
    if (!std::filesystem::exists(file, ec)) {
        Logger::Log("citadel run: no first-scene bundle \"{0}\" in the package, the scene starts empty",
                    kFirstSceneBundle);
        return 0;
    }
    std::string error;
    const auto bundle = bundle::AssetBundle::LoadFromFile(file, &error);
    if (!bundle) {
        Logger::LogError("citadel run: the first-scene bundle cannot be opened: {0}", error);
        return 0;
    }
    int made = 0;
    std::string names;
    for (const std::string& name : bundle->GetAllAssetNames()) {
        if (bundle->GetAssetType(name) != "prefab") continue;
        const auto asset = bundle->LoadAsset(name);
        const auto prefab = asset ? asset->prefab() : nullptr;
        engine::GameObject* root = prefab ? prefab->Instantiate() : nullptr;
        if (!root) {
            Logger::LogError("citadel run: first-scene prefab \"{0}\" left out", name);
            continue;
        }
        // made++ tests the old count, so the first name gets no separator: roots A and B give "A,
        // B".
        names += (made++ ? ", " : "") + root->name();
    }
    bundle->Unload(true);
    Logger::Log("citadel run: first scene \"{0}\": {1}", kFirstSceneBundle, names);
    return made;
}

}  // namespace citadel::app

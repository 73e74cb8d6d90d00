/*
 * Builds a model asset into the scene, lists its clips and draws an object to a PNG file, all
 * through static calls that keep no state. A failed picture is logged and reported as false; a
 * missing model is not logged and gives nullptr or an empty list.
 */
#include "characters/AvatarModels.h"

#include "diagnostics/Logger.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SafePath.h"
#include "platform/model/Model.h"
#include "platform/model/ModelPicture.h"

citadel::engine::GameObject* AvatarModels::Instantiate(const citadel::bundle::AssetPtr& asset) {
    // Alive is asked first, so a null result covers both a dead asset and one without a model.
    const auto model = citadel::bundle::Alive(asset) ? asset->model() : nullptr;
    return model ? model->Instantiate() : nullptr;
}

std::vector<std::string> AvatarModels::ClipNames(const citadel::bundle::AssetPtr& asset) {
    std::vector<std::string> names;
    if (const auto model = citadel::bundle::Alive(asset) ? asset->model() : nullptr)
        for (const auto& clip : model->clips) names.push_back(clip->name());
    return names;
}

bool AvatarModels::WritePicture(const citadel::engine::GameObject* root, const std::string& fileName, int width,
                                int height) {
    if (!root) {
        Logger::LogError("AvatarModels.WritePicture: the object is missing");
        return false;
    }
    // The name is joined and checked before drawing, so a refused name costs no rendering.
    const auto path = citadel::engine::SafeJoin(citadel::engine::Application::persistentFolder(), fileName);
    if (!path) {
        Logger::LogError("AvatarModels.WritePicture: \"{0}\" leaves the data folder", fileName);
        return false;
    }
    citadel::model::PictureOptions options;
    options.width = width;
    options.height = height;
    std::string error;
    if (!citadel::model::WritePng(citadel::model::DrawModelPicture(*root, options), *path, &error)) {
        Logger::LogError("AvatarModels.WritePicture: {0}", error);
        return false;
    }
    return true;
}

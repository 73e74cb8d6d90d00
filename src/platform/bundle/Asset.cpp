/*
 * Turns an asset's bytes into a prefab or a model on first request and keeps the outcome, success
 * or failure, beside the bytes. Destroy drops the bytes and the decoded objects together, after
 * which both accessors return nullptr.
 */
#include "platform/bundle/Asset.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/Prefab.h"
#include "platform/model/Model.h"

namespace citadel::bundle {

std::string_view Asset::baseName() const {
    const std::string_view name(_name);
    const auto slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::shared_ptr<engine::Prefab> Asset::prefab() {
    if (!_alive || _type != "prefab") return nullptr;
    if (!_prefabTried) {
        // Set before decoding, so bytes that fail are neither decoded nor logged a second time.
        _prefabTried = true;
        std::string error;
        _prefab = engine::Prefab::Decode(_bytes, &error, _name);
        if (!_prefab) engine::EngineLog::LogError("prefab \"" + _name + "\" does not decode: " + error);
    }
    return _prefab;
}

std::shared_ptr<const model::Model> Asset::model() {
    if (!_alive || !IsModelType(_type)) return nullptr;
    if (!_modelTried) {
        _modelTried = true;
        std::string error;
        _model = model::LoadModel(_bytes, std::string(baseName()), &error);
        if (!_model) engine::EngineLog::LogError("model \"" + _name + "\" does not load: " + error);
    }
    return _model;
}

void Asset::Destroy() {
    _alive = false;
    // Swapping with a temporary gives the buffer back at once; clear() would usually keep its
    // capacity.
    std::string().swap(_bytes);
    if (_prefab) engine::Object::DestroyNow(_prefab.get());
    _prefab.reset();
    _model.reset();
}

}  // namespace citadel::bundle

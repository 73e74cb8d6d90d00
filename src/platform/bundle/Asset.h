// An object loaded from a bundle: a named, typed copy of one asset's bytes.
// It owns its bytes, so it outlives the bundle file when the bundle is closed
// keeping its objects. Destroying it (directly, or by unloading its bundle
// with its objects) empties it for every holder: handles read it as missing.
//
// An asset of type "prefab" is also its decoded prefab: decoded the first
// time it is asked for, then shared, and destroyed with the asset. An
// asset of type "glb" or "gltf" is likewise its character model, read under
// the model limits.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace citadel::engine {
class Prefab;
}
namespace citadel::model {
class Model;
}

namespace citadel::bundle {

class Asset {
public:
    Asset(std::string name, std::string type, std::string bytes)
        : _name(std::move(name)), _type(std::move(type)), _bytes(std::move(bytes)) {}

    // The asset's name in its bundle ("scripts/main") and its type ("lua").
    const std::string& name() const { return _name; }
    const std::string& type() const { return _type; }
    // The last segment of the name ("main").
    std::string_view baseName() const;

    // The bytes; empty once destroyed.
    const std::string& bytes() const { return _bytes; }
    std::string_view text() const { return _bytes; }

    // The decoded prefab of a "prefab" asset; nullptr for other types, once
    // destroyed, or when the bytes do not decode (logged once).
    std::shared_ptr<engine::Prefab> prefab();
    // The model of a "glb" or "gltf" asset; nullptr for other types, once
    // destroyed, or when the bytes are refused (logged once).
    std::shared_ptr<const model::Model> model();
    // Whether assets of `type` hold models.
    static bool IsModelType(std::string_view type) { return type == "glb" || type == "gltf"; }

    bool IsAlive() const { return _alive; }
    void Destroy();

private:
    std::shared_ptr<engine::Prefab> _prefab;
    bool _prefabTried = false;
    std::shared_ptr<const model::Model> _model;
    bool _modelTried = false;
    std::string _name;
    std::string _type;
    std::string _bytes;
    bool _alive = true;
};

using AssetPtr = std::shared_ptr<Asset>;

// Whether a handle refers to an asset that still exists.
inline bool Alive(const AssetPtr& asset) { return asset && asset->IsAlive(); }

}  // namespace citadel::bundle

#include "platform/engine/Material.h"

namespace citadel::engine {
namespace {

template <class Map, class V>
void Put(Map& map, std::string_view key, V value) {
    const auto it = map.find(key);
    if (it != map.end()) it->second = std::move(value);
    else map.emplace(std::string(key), std::move(value));
}

template <class Map>
typename Map::mapped_type Read(const Map& map, std::string_view key) {
    const auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type{} : it->second;
}

}  // namespace

Material::Material(std::string shaderName, std::string name)
    : Object(std::move(name)), _shaderName(std::move(shaderName)) {}

std::shared_ptr<Material> Material::Instantiate(const Material& source) {
    auto copy = std::make_shared<Material>(source._shaderName, source.name() + " (Instance)");
    copy->_values = source._values;
    return copy;
}

void Material::SetFloat(std::string_view property, float value) { Put(_values.floats, property, value); }
void Material::SetVector(std::string_view property, Vector4 value) { Put(_values.vectors, property, value); }
void Material::SetColor(std::string_view property, Color value) { Put(_values.colors, property, value); }
void Material::SetTextureName(std::string_view property, std::string textureName) {
    Put(_values.textures, property, std::move(textureName));
}

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> texture) {
    Put(_values.textures, property, texture ? texture->name() : std::string());
    Put(_values.textureObjects, property, std::move(texture));
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
    auto texture = Read(_values.textureObjects, property);
    return Object::IsAlive(texture.get()) ? texture : nullptr;
}

float Material::GetFloat(std::string_view property) const { return Read(_values.floats, property); }
Vector4 Material::GetVector(std::string_view property) const { return Read(_values.vectors, property); }
Color Material::GetColor(std::string_view property) const { return Read(_values.colors, property); }
std::string Material::GetTextureName(std::string_view property) const { return Read(_values.textures, property); }

bool Material::HasProperty(std::string_view property) const {
    return _values.floats.contains(property) || _values.vectors.contains(property) ||
           _values.colors.contains(property) || _values.textures.contains(property);
}

}  // namespace citadel::engine

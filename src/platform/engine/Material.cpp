/*
 * Keeps material properties in one map per value type, and beside them a process-wide table of
 * shader descriptions. Property setters write through Put and getters read through Read, so a
 * property that was never set yields a default instead of an error. Materials refer to their
 * shader by name and look it up at each call, so describing a shader later changes the queue and
 * declared properties of materials that already use it.
 */
#include "platform/engine/Material.h"

#include <algorithm>

namespace citadel::engine {
namespace {

// Searches with the view first, so overwriting an existing property builds no key string; one is
// made only when the property is new.
template <class Map, class V>
void Put(Map& map, std::string_view key, V value) {
    const auto it = map.find(key);
    if (it != map.end()) it->second = std::move(value);
    else map.emplace(std::string(key), std::move(value));
}

// Returns a copy, so later changes to the map don't reach the caller. The default fallback is a
// value-initialised V: 0 for floats, null for texture pointers, an empty string for names.
template <class Map>
typename Map::mapped_type Read(const Map& map, std::string_view key, typename Map::mapped_type fallback = {}) {
    const auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

// Values of `from` win over those of `into`.
template <class Map>
void Merge(Map& into, const Map& from) {
    for (const auto& [key, value] : from) into.insert_or_assign(key, value);
}

struct ShaderInfo {
    int defaultQueue = RenderQueue::Geometry;
    bool supported = true;
    std::vector<std::string> properties;
};

std::map<std::string, ShaderInfo, std::less<>>& Shaders() {
    static std::map<std::string, ShaderInfo, std::less<>> shaders;
    return shaders;
}

}  // namespace

void ShaderCatalog::Describe(std::string shaderName, int defaultQueue, bool supported,
                             std::vector<std::string> properties) {
    // Describing a name again replaces the whole entry; property lists are not merged. The clamp
    // turns -5 into 0 and 6000 into 5000, so a stored default queue is never FromShader.
    Shaders().insert_or_assign(
        std::move(shaderName), ShaderInfo{std::clamp(defaultQueue, 0, RenderQueue::Max), supported, std::move(properties)});
}

namespace {

// The pointer leads into the table and dangles after ShaderCatalog::Clear, so callers use it at
// once and don't keep it.
const ShaderInfo* Find(std::string_view shaderName) {
    const auto it = Shaders().find(shaderName);
    return it == Shaders().end() ? nullptr : &it->second;
}

}  // namespace

int ShaderCatalog::DefaultQueue(std::string_view shaderName) {
    const ShaderInfo* info = Find(shaderName);
    return info ? info->defaultQueue : RenderQueue::Geometry;
}

bool ShaderCatalog::IsSupported(std::string_view shaderName) {
    const ShaderInfo* info = Find(shaderName);
    // An undescribed shader counts as supported, which is why a null result gives true here but
    // false in Declares.
    return !info || info->supported;
}

bool ShaderCatalog::Declares(std::string_view shaderName, std::string_view property) {
    const ShaderInfo* info = Find(shaderName);
    return info && std::find(info->properties.begin(), info->properties.end(), property) != info->properties.end();
}

void ShaderCatalog::Clear() { Shaders().clear(); }

Material::Material(std::string shaderName, std::string name)
    : Object(std::move(name)), _shaderName(std::move(shaderName)) {}

// Leaves out the shader and the object name, which Copy passes to the constructor. Texture objects
// are held by shared pointer, so both materials then refer to the same textures, while later
// property changes on one don't affect the other.
void Material::CopyAllInto(Material& copy) const {
    copy._values = _values;
    copy._keywords = _keywords;
    copy._renderQueue = _renderQueue;
}

std::shared_ptr<Material> Material::Instantiate(const Material& source) {
    return Copy(source, source.name() + " (Instance)");
}

std::shared_ptr<Material> Material::Copy(const Material& source, std::string name) {
    auto copy = std::make_shared<Material>(source._shaderName, std::move(name));
    source.CopyAllInto(*copy);
    return copy;
}

void Material::SetShaderName(std::string shaderName) {
    _shaderName = std::move(shaderName);
    _renderQueue = RenderQueue::FromShader;
}

int Material::renderQueue() const {
    // Queue 0 is a valid choice of the material's own, so only negative values defer to the
    // shader.
    return _renderQueue >= 0 ? _renderQueue : ShaderCatalog::DefaultQueue(_shaderName);
}

void Material::SetRenderQueue(int queue) {
    // Every negative value is stored as FromShader, so _renderQueue is either -1 or within 0..Max:
    // -7 becomes -1 and 6000 becomes 5000.
    _renderQueue = queue < 0 ? RenderQueue::FromShader : std::min(queue, RenderQueue::Max);
}

void Material::SetFloat(std::string_view property, float value) { Put(_values.floats, property, value); }
void Material::SetVector(std::string_view property, Vector4 value) { Put(_values.vectors, property, value); }
void Material::SetColor(std::string_view property, Color value) { Put(_values.colors, property, value); }
void Material::SetMatrix(std::string_view property, const Matrix4x4& value) { Put(_values.matrices, property, value); }
void Material::SetTextureName(std::string_view property, std::string textureName) {
    Put(_values.textures, property, std::move(textureName));
}

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> texture) {
    // The name must be read before the next line moves the pointer away. A null texture still
    // leaves an entry with an empty name, so HasProperty reports the property afterwards.
    Put(_values.textures, property, texture ? texture->name() : std::string());
    Put(_values.textureObjects, property, std::move(texture));
}

void Material::SetTextureOffset(std::string_view property, Vector2 offset) { Put(_values.offsets, property, offset); }
void Material::SetTextureScale(std::string_view property, Vector2 scale) { Put(_values.scales, property, scale); }

std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
    auto texture = Read(_values.textureObjects, property);
    // The map goes on holding the pointer after the texture is destroyed, so liveness is checked
    // at each read. The stored name remains available through GetTextureName.
    return Object::IsAlive(texture.get()) ? texture : nullptr;
}

float Material::GetFloat(std::string_view property) const { return Read(_values.floats, property); }
Vector4 Material::GetVector(std::string_view property) const { return Read(_values.vectors, property); }
Color Material::GetColor(std::string_view property) const { return Read(_values.colors, property); }
Matrix4x4 Material::GetMatrix(std::string_view property) const {
    return Read(_values.matrices, property, Matrix4x4::identity());
}
std::string Material::GetTextureName(std::string_view property) const { return Read(_values.textures, property); }
Vector2 Material::GetTextureOffset(std::string_view property) const { return Read(_values.offsets, property); }
Vector2 Material::GetTextureScale(std::string_view property) const {
    // Read's own default, which serves offsets, would be (0, 0); an unset scale has to be one.
    return Read(_values.scales, property, Vector2::one());
}

bool Material::HasProperty(std::string_view property) const {
    // textureObjects needs no check of its own, because SetTexture writes an entry to textures
    // under the same key.
    return ShaderCatalog::Declares(_shaderName, property) || _values.floats.contains(property) || _values.vectors.contains(property) ||
           _values.colors.contains(property) || _values.matrices.contains(property) ||
           _values.textures.contains(property) || _values.offsets.contains(property) ||
           _values.scales.contains(property);
}

void Material::EnableKeyword(std::string_view keyword) {
    // Skipping a keyword already present keeps the list free of duplicates and leaves it in its
    // first place. One that was disabled and enabled again moves to the end.
    if (!keyword.empty() && !IsKeywordEnabled(keyword)) _keywords.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) { std::erase(_keywords, keyword); }

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(_keywords.begin(), _keywords.end(), keyword) != _keywords.end();
}

void Material::SetShaderKeywords(const std::vector<std::string>& keywords) {
    _keywords.clear();
    // Going through EnableKeyword applies its filter: "A", "", "B", "A" ends up as "A", "B".
    for (const std::string& k : keywords) EnableKeyword(k);
}

void Material::CopyPropertiesFromMaterial(const Material& source) {
    // Merging a material into itself would change nothing, and Merge would be writing to the map
    // it iterates.
    if (&source == this) return;
    // Each map is merged by key: floats a=1, b=2 here and b=5, c=3 in the source give a=1, b=5,
    // c=3.
    Merge(_values.floats, source._values.floats);
    Merge(_values.vectors, source._values.vectors);
    Merge(_values.colors, source._values.colors);
    Merge(_values.matrices, source._values.matrices);
    Merge(_values.textures, source._values.textures);
    // Merged along with the names above, so a texture given to the source by SetTexture arrives
    // with its name.
    Merge(_values.textureObjects, source._values.textureObjects);
    Merge(_values.offsets, source._values.offsets);
    Merge(_values.scales, source._values.scales);
}

}  // namespace citadel::engine

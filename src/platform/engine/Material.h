// Materials as property bags: a shader name and named float, vector, colour
// and texture-name properties, as the framework sets them ("_Area",
// "_Color", "_MainTex"). Nothing is drawn; the values are kept so code that
// feeds shaders can be checked. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Color.h"
#include "platform/engine/Object.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {

class Material final : public Object {
public:
    explicit Material(std::string shaderName = "Standard", std::string name = {});
    // A copy of `source`'s shader and properties, named after it with
    // " (Instance)" appended.
    static std::shared_ptr<Material> Instantiate(const Material& source);

    const std::string& shaderName() const { return _shaderName; }

    void SetFloat(std::string_view property, float value);
    void SetVector(std::string_view property, Vector4 value);
    void SetColor(std::string_view property, Color value);
    void SetTextureName(std::string_view property, std::string textureName);
    // Assigns a texture; its name becomes the property's texture name.
    void SetTexture(std::string_view property, std::shared_ptr<Texture> texture);
    // 0, a zero vector, clear or "" when the property was never set.
    float GetFloat(std::string_view property) const;
    Vector4 GetVector(std::string_view property) const;
    Color GetColor(std::string_view property) const;
    std::string GetTextureName(std::string_view property) const;
    // The texture assigned by SetTexture; nullptr when none or destroyed.
    std::shared_ptr<Texture> GetTexture(std::string_view property) const;
    // Whether any value was set under `property`.
    bool HasProperty(std::string_view property) const;

private:
    struct Values {
        std::map<std::string, float, std::less<>> floats;
        std::map<std::string, Vector4, std::less<>> vectors;
        std::map<std::string, Color, std::less<>> colors;
        std::map<std::string, std::string, std::less<>> textures;
        std::map<std::string, std::shared_ptr<Texture>, std::less<>> textureObjects;
    };

    std::string _shaderName;
    Values _values;
};

}  // namespace citadel::engine

// Materials as property bags: a shader name and named float, vector, colour,
// matrix and texture properties (with each texture's offset and scale), as
// the framework sets them ("_Area", "_Color", "_MainTex"), the shader
// keywords switched on and the queue the material draws in. Nothing is
// drawn; the values are kept so code that feeds shaders can be checked.
//
// Draw queues: lower queues draw first. A material draws in the queue set on
// it, or else in its shader's (ShaderCatalog; Geometry for shaders nobody
// described). Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Object.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {

// The usual queues.
struct RenderQueue {
    static constexpr int FromShader = -1;
    static constexpr int Background = 1000;
    static constexpr int Geometry = 2000;
    static constexpr int AlphaTest = 2450;
    static constexpr int Transparent = 3000;
    static constexpr int Overlay = 4000;
    static constexpr int Max = 5000;
};

// What is known about shaders by name: their default queue, whether the
// device can run them and the properties they declare. A shader nobody
// described draws in Geometry, runs and declares nothing.
class ShaderCatalog {
public:
    static void Describe(std::string shaderName, int defaultQueue, bool supported = true,
                         std::vector<std::string> properties = {});
    static int DefaultQueue(std::string_view shaderName);
    static bool IsSupported(std::string_view shaderName);
    static bool Declares(std::string_view shaderName, std::string_view property);
    // Forgets every description.
    static void Clear();
};

class Material final : public Object {
public:
    explicit Material(std::string shaderName = "Standard", std::string name = {});
    // A copy of `source` (shader, properties, keywords, queue), named after
    // it with " (Instance)" appended.
    static std::shared_ptr<Material> Instantiate(const Material& source);
    // The same copy under `name`.
    static std::shared_ptr<Material> Copy(const Material& source, std::string name);

    const std::string& shaderName() const { return _shaderName; }
    // Another shader; a queue set on the material is dropped (the new
    // shader's applies), properties and keywords stay.
    void SetShaderName(std::string shaderName);

    // The queue this material draws in (see above).
    int renderQueue() const;
    // A queue of its own, clamped to 0..RenderQueue::Max; FromShader (or any
    // negative value) goes back to the shader's.
    void SetRenderQueue(int queue);
    // The queue set on the material, FromShader when none.
    int ownRenderQueue() const { return _renderQueue; }

    void SetFloat(std::string_view property, float value);
    void SetInt(std::string_view property, int value) { SetFloat(property, static_cast<float>(value)); }
    void SetVector(std::string_view property, Vector4 value);
    void SetColor(std::string_view property, Color value);
    void SetMatrix(std::string_view property, const Matrix4x4& value);
    void SetTextureName(std::string_view property, std::string textureName);
    // Assigns a texture; its name becomes the property's texture name.
    void SetTexture(std::string_view property, std::shared_ptr<Texture> texture);
    // Where a texture property's picture starts and how often it repeats.
    void SetTextureOffset(std::string_view property, Vector2 offset);
    void SetTextureScale(std::string_view property, Vector2 scale);
    // 0, a zero vector, clear, the identity or "" when the property was
    // never set.
    float GetFloat(std::string_view property) const;
    int GetInt(std::string_view property) const { return static_cast<int>(GetFloat(property)); }
    Vector4 GetVector(std::string_view property) const;
    Color GetColor(std::string_view property) const;
    Matrix4x4 GetMatrix(std::string_view property) const;
    std::string GetTextureName(std::string_view property) const;
    // The texture assigned by SetTexture; nullptr when none or destroyed.
    std::shared_ptr<Texture> GetTexture(std::string_view property) const;
    // (0, 0) and (1, 1) until set.
    Vector2 GetTextureOffset(std::string_view property) const;
    Vector2 GetTextureScale(std::string_view property) const;
    // Whether its shader declares `property` or a value was set under it.
    bool HasProperty(std::string_view property) const;

    // The main texture, "_MainTex", and its offset and scale.
    static constexpr std::string_view kMainTexture = "_MainTex";
    Vector2 mainTextureOffset() const { return GetTextureOffset(kMainTexture); }
    void SetMainTextureOffset(Vector2 offset) { SetTextureOffset(kMainTexture, offset); }
    Vector2 mainTextureScale() const { return GetTextureScale(kMainTexture); }
    void SetMainTextureScale(Vector2 scale) { SetTextureScale(kMainTexture, scale); }

    // Shader keywords switched on, in the order first switched on.
    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::vector<std::string>& shaderKeywords() const { return _keywords; }
    // Replaces the switched-on keywords (duplicates and "" dropped).
    void SetShaderKeywords(const std::vector<std::string>& keywords);

    // Takes every property value of `source` (floats, vectors, colours,
    // matrices, textures with offsets and scales); properties only `this`
    // has stay. Shader, keywords and queue are left alone.
    void CopyPropertiesFromMaterial(const Material& source);

private:
    struct Values {
        std::map<std::string, float, std::less<>> floats;
        std::map<std::string, Vector4, std::less<>> vectors;
        std::map<std::string, Color, std::less<>> colors;
        std::map<std::string, Matrix4x4, std::less<>> matrices;
        std::map<std::string, std::string, std::less<>> textures;
        std::map<std::string, std::shared_ptr<Texture>, std::less<>> textureObjects;
        std::map<std::string, Vector2, std::less<>> offsets;
        std::map<std::string, Vector2, std::less<>> scales;
    };
    void CopyAllInto(Material& copy) const;

    std::string _shaderName;
    Values _values;
    std::vector<std::string> _keywords;
    int _renderQueue = RenderQueue::FromShader;
};

}  // namespace citadel::engine

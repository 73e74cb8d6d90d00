/*
 * Lets Lua create, copy and edit materials. New and Copy both pass their result through
 * KeptObjects, so a material's life does not hang on the script's reference to it. Shader values
 * are then set and read by property name through typed methods, while keywords can be switched
 * singly or assigned as a whole list. Render queue positions are published as constants for use
 * with the renderQueue property.
 */
#include "platform/engine/KeptObjects.h"
#include "platform/engine/Material.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Material(lua::LuaState& state) {
    using namespace citadel::lua;
    // Materials made here are held by the engine until destroyed.
    auto make = [](std::string shaderName, std::string name) {
        // Both strings are owned by value and moved into the new material, and the result of Keep
        // is what the script receives.
        return KeptObjects::Keep(std::make_shared<Material>(std::move(shaderName), std::move(name)));
    };
    // The one-argument New captures a copy of make, since the bound function outlives this call
    // and a reference to the local would dangle. It passes an empty name along with the shader
    // name.
    Namespace(state, "")
        .Class<Material, Object>("Material")
        .Function("New", make)
        .Function("New", [make](std::string shaderName) { return make(std::move(shaderName), {}); })
        .Function("Copy", [](const Material& source, std::string name) {
            // A copy is a new object, so it needs keeping just as one from New does.
            return KeptObjects::Keep(Material::Copy(source, std::move(name)));
        })
        .Constant("QueueFromShader", RenderQueue::FromShader)
        .Constant("QueueBackground", RenderQueue::Background)
        .Constant("QueueGeometry", RenderQueue::Geometry)
        .Constant("QueueAlphaTest", RenderQueue::AlphaTest)
        .Constant("QueueTransparent", RenderQueue::Transparent)
        .Constant("QueueOverlay", RenderQueue::Overlay)
        .Property("shaderName", [](const Material& self) { return self.shaderName(); },
                  [](Material& self, std::string name) { self.SetShaderName(std::move(name)); })
        .Property("renderQueue", &Material::renderQueue, &Material::SetRenderQueue)
        .Method("SetFloat", &Material::SetFloat)
        .Method("SetInt", &Material::SetInt)
        .Method("SetVector", &Material::SetVector)
        .Method("SetColor", &Material::SetColor)
        .Method("SetTexture", [](Material& self, std::string_view property, std::shared_ptr<Texture> texture) {
            // The texture is shared, not cloned: moving the pointer passes on this call's share of
            // ownership.
            self.SetTexture(property, std::move(texture));
        })
        .Method("SetTextureOffset", &Material::SetTextureOffset)
        .Method("SetTextureScale", &Material::SetTextureScale)
        .Method("GetFloat", &Material::GetFloat)
        .Method("GetInt", &Material::GetInt)
        .Method("GetVector", &Material::GetVector)
        .Method("GetColor", &Material::GetColor)
        .Method("GetTexture", &Material::GetTexture)
        .Method("GetTextureOffset", &Material::GetTextureOffset)
        .Method("GetTextureScale", &Material::GetTextureScale)
        .Method("HasProperty", &Material::HasProperty)
        .Property("mainTextureOffset", &Material::mainTextureOffset, &Material::SetMainTextureOffset)
        .Property("mainTextureScale", &Material::mainTextureScale, &Material::SetMainTextureScale)
        .Method("EnableKeyword", &Material::EnableKeyword)
        .Method("DisableKeyword", &Material::DisableKeyword)
        .Method("IsKeywordEnabled", &Material::IsKeywordEnabled)
        .Property("shaderKeywords", [](const Material& self) { return self.shaderKeywords(); },
                  [](Material& self, std::vector<std::string> keywords) { self.SetShaderKeywords(keywords); })
        .Method("CopyPropertiesFromMaterial", &Material::CopyPropertiesFromMaterial);
}

}  // namespace citadel::engine

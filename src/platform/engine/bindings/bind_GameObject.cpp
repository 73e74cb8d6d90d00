/*
 * Lets Lua create, clone, find and configure game objects. Components are addressed by type name
 * strings, since Lua has no template arguments: GetComponent searches the object's list here,
 * while AddComponent passes the name on to the engine. Short and long forms of New and Instantiate
 * are bound as separate overloads.
 */
#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {
namespace {

// Components are named by their type's name ("Transform", "LuaClient").
Component* ComponentNamed(const GameObject& go, std::string_view typeName) {
    // The match is exact and the first hit wins, so a base type's name does not find a component
    // that reports a derived name, and later duplicates are not reached.
    for (Component* c : go.GetAllComponents())
        if (c->TypeName() == typeName) return c;
    // Null tells the caller that no component reports this name.
    return nullptr;
}

}  // namespace

void Bind_GameObject(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<GameObject, Object>("GameObject")
        .Function("New", [](std::string name) { return GameObject::Create(std::move(name)); })
        .Function("New", [] { return GameObject::Create(); })
        .Property("transform", &GameObject::transform)
        .Property("activeSelf", &GameObject::activeSelf)
        .Property("activeInTree", &GameObject::activeInTree)
        .Method("SetActive", &GameObject::SetActive)
        .Property("layer", &GameObject::layer, &GameObject::SetLayer)
        .Method("GetComponent", [](const GameObject& self, std::string_view typeName) {
            return ComponentNamed(self, typeName);
        })
        .Method("AddComponent", [](GameObject& self, std::string_view typeName) {
            // The name must belong to a registered component type, which is why
            // RegisterEngineComponentTypes runs at start-up.
            return self.AddComponent(typeName);
        })
        .Property("tag", [](const GameObject& self) { return self.tag(); },
                  [](GameObject& self, std::string tag) { self.SetTag(std::move(tag)); })
        .Method("HasTag", &GameObject::HasTag)
        .Function("Instantiate", [](const GameObject& original, Transform* parent) {
            return engine::Instantiate(original, parent);
        })
        .Function("Instantiate", [](const GameObject& original) { return engine::Instantiate(original); })
        .Function("Find", &GameObject::Find)
        .Function("FindByTag", &GameObject::FindByTag)
        .Function("FindAllByTag", &GameObject::FindAllByTag);
}

}  // namespace citadel::engine

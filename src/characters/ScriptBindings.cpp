#include "characters/ScriptBindings.h"

#include "characters/Avtar.h"
#include "characters/detail/Bindings.h"
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBindings.h"
#include "ui/CrossTypes.h"

void citadel::characters::RegisterCharactersBindings() {
    using citadel::lua::LuaBindings;
    engine::GameObject::RegisterComponentType<Avtar>("Avtar");
    Core::Utilities::CrossTypes::Fill("Avtar", Core::Utilities::CrossType::Of<Avtar>("Avtar"));
    LuaBindings::Add("Avtar", &detail::Bind_Avtar);
    LuaBindings::Add("AvatarModels", &detail::Bind_AvatarModels);
}

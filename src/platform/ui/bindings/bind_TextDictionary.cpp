/*
 * Makes the static side of TextDictionary callable from Lua. No instance methods are bound, so
 * scripts look up and load texts on the class itself.
 */
#include "platform/lua/LuaBind.h"
#include "platform/ui/TextDictionary.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_TextDictionary(lua::LuaState& state) {
    using namespace citadel::lua;
    using D = TextDictionary;
    // Writing language goes through SetLanguage, while knownLanguages is bound without a setter.
    Namespace(state, "")
        .Class<D>("TextDictionary")
        .StaticProperty(
            "language", [] { return D::language(); }, [](const std::string& language) { D::SetLanguage(language); })
        .StaticProperty("knownLanguages", &D::knownLanguages)
        .Function("Get", &D::Get)
        .Function("Exists", &D::Exists)
        .Function("Set", &D::Set)
        .Function("SetLanguageTexts", &D::SetLanguageTexts)
        .Function("LoadTable", &D::LoadTable)
        .Function("LoadDictionary", &D::LoadDictionary)
        .Function("Clear", &D::Clear);
}

}  // namespace citadel::uikit

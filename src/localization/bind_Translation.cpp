// Translation for scripts: t["EN"] reads and t["EN"] = text writes the text
// of a language, as the record's indexer does.
#include "localization/ScriptBindings.h"
#include "localization/Translation.h"
#include "platform/lua/LuaBind.h"

namespace citadel::localization {

void Bind_Translation(lua::LuaState& state) {
    using GameFramework::Translation;
    lua::Namespace(state, "GameFramework")
        .Class<Translation>("Translation")
        .Constructor<>()
        .Constructor<std::vector<std::string>>()
        .Field("translations", &Translation::translations)
        .Method("SetValueByString", &Translation::SetValueByString)
        .Indexer(&Translation::Get, &Translation::Set);
}

}  // namespace citadel::localization

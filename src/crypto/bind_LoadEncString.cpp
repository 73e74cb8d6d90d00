/*
 * Registers LoadEncString with Lua: its two dictionaries and StringKeyInit are bound as static
 * fields by address, while Instance is a property whose lambda calls LoadEncString::Instance().
 */
#include "crypto/LoadEncString.h"
#include "crypto/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::crypto {

void Bind_LoadEncString(lua::LuaState& state) {
    lua::Namespace(state, "")
        .Class<LoadEncString>("LoadEncString")
        .StaticProperty("Instance", [] { return LoadEncString::Instance(); })
        .StaticField("StringKEY_dic", &LoadEncString::StringKEY_dic)
        .StaticField("StringTransKEY_dic", &LoadEncString::StringTransKEY_dic)
        .StaticField("StringKeyInit", &LoadEncString::StringKeyInit)
        .Function("Init", &LoadEncString::Init)
        .Function("GetStringKeyByIndex", &LoadEncString::GetStringKeyByIndex);
}

}  // namespace citadel::crypto

/*
 * Enters the binding functions of EncryptUtil and LoadEncString in LuaBindings, each under its
 * script name.
 */
#include "crypto/ScriptBindings.h"

#include "crypto/detail/Bindings.h"
#include "platform/lua/LuaBindings.h"

void citadel::crypto::RegisterCryptoBindings() {
    using citadel::lua::LuaBindings;
    LuaBindings::Add("Core.Utilities.EncryptUtil", &Bind_EncryptUtil);
    LuaBindings::Add("LoadEncString", &Bind_LoadEncString);
}

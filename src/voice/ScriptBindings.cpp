/*
 * Hands the voice interface's binding function to LuaBindings under the name VoiceInterface.
 */
#include "voice/ScriptBindings.h"

#include "platform/lua/LuaBindings.h"
#include "voice/detail/Bindings.h"

void citadel::voice::RegisterVoiceBindings() {
    citadel::lua::LuaBindings::Add("VoiceInterface", &detail::Bind_VoiceInterface);
}

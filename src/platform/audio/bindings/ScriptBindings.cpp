/*
 * Puts the sound clip binder on the LuaBindings list under the key SoundClip.FromAsset.
 */
#include "platform/audio/bindings/ScriptBindings.h"

#include "platform/audio/bindings/detail/Bindings.h"
#include "platform/lua/LuaBindings.h"

void citadel::audio::RegisterAudioBindings() {
    using citadel::lua::LuaBindings;
    LuaBindings::Add("SoundClip.FromAsset", &Bind_SoundClip);
}

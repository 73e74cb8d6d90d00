/*
 * Exposes Common::Asset::SoundManager to Lua, with a constructor, a static instance property and
 * playback methods.
 */
#include "assets/SoundManager.h"
#include "assets/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::assets {

void Bind_SoundManager(lua::LuaState& state) {
    using Common::Asset::SoundManager;
    // Volumes and on/off switches are properties with setters, so a script assignment runs
    // SetSoundVolume or its siblings instead of writing a field. instance also has a setter, so
    // scripts can replace the shared object.
    lua::Namespace(state, "Common.Asset")
        .Class<SoundManager>("SoundManager")
        .Constructor<>()
        .StaticProperty("instance", &SoundManager::instance, &SoundManager::SetInstance)
        .Method("Init", &SoundManager::Init)
        .Method("PlayAudio", &SoundManager::PlayAudio)
        .Method("Puase", &SoundManager::Puase)
        .Method("ShutDown", &SoundManager::ShutDown)
        .Property("soundVolume", &SoundManager::soundVolume, &SoundManager::SetSoundVolume)
        .Property("musicVolume", &SoundManager::musicVolume, &SoundManager::SetMusicVolume)
        .Property("isAudioOpen", &SoundManager::isAudioOpen, &SoundManager::SetIsAudioOpen)
        .Property("isMusicOpen", &SoundManager::isMusicOpen, &SoundManager::SetIsMusicOpen);
}

}  // namespace citadel::assets

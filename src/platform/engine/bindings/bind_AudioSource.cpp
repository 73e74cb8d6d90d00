/*
 * Exposes sound playback to Lua as a component whose settings are read-write properties and whose
 * transport is a set of methods. A clip can be assigned to the source and started with Play, or
 * passed straight to PlayOnce. The playback status, isPlaying, isPaused and time, is read-only, so
 * scripts change it only through the methods.
 */
#include "platform/engine/AudioSource.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {
namespace {

// Scripts hold clips as plain objects; the source keeps them read-only.
std::shared_ptr<SoundClip> Mutable(const SoundClipPtr& clip) { return std::const_pointer_cast<SoundClip>(clip); }

}  // namespace

void Bind_AudioSource(lua::LuaState& state) {
    using namespace citadel::lua;
    using A = AudioSource::Attenuation;
    // Reading clip goes through Mutable because the setter and PlayOnce take a pointer to
    // non-const SoundClip; this way a clip read from one source can be given to another. The const
    // cast shares ownership with the original pointer, and a null clip stays null.
    Namespace(state, "")
        .Class<AudioSource, Component>("AudioSource")
        .Enum<A>("Attenuation", {{"None", A::None}, {"Linear", A::Linear}, {"Inverse", A::Inverse}})
        .Property(
            "clip", [](const AudioSource& self) { return Mutable(self.clip()); },
            [](AudioSource& self, std::shared_ptr<SoundClip> clip) { self.SetClip(std::move(clip)); })
        .Property("volume", &AudioSource::volume, &AudioSource::SetVolume)
        .Property("mute", &AudioSource::mute, &AudioSource::SetMute)
        .Property("loop", &AudioSource::loop, &AudioSource::SetLoop)
        .Property("autoPlay", &AudioSource::autoPlay, &AudioSource::SetAutoPlay)
        .Property("spatial", &AudioSource::spatial, &AudioSource::SetSpatial)
        .Property("attenuation", &AudioSource::attenuation, &AudioSource::SetAttenuation)
        .Property("nearDistance", &AudioSource::nearDistance, &AudioSource::SetNearDistance)
        .Property("farDistance", &AudioSource::farDistance, &AudioSource::SetFarDistance)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Method("Pause", &AudioSource::Pause)
        .Method("Resume", &AudioSource::Resume)
        .Method("PlayOnce", [](AudioSource& self, std::shared_ptr<SoundClip> clip) { self.PlayOnce(std::move(clip)); })
        .Method("PlayOnce", [](AudioSource& self, std::shared_ptr<SoundClip> clip, float volumeScale) {
            // Both PlayOnce forms own their pointer parameter and move it on; only this one
            // overrides the default volume scale.
            self.PlayOnce(std::move(clip), volumeScale);
        })
        .Property("isPlaying", &AudioSource::isPlaying)
        .Property("isPaused", &AudioSource::isPaused)
        .Property("time", &AudioSource::time);
}

}  // namespace citadel::engine

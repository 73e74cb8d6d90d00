#include "platform/engine/AudioSource.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_AudioSource(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<AudioSource, Component>("AudioSource")
        .Property("volume", &AudioSource::volume, &AudioSource::SetVolume);
}

}  // namespace citadel::engine

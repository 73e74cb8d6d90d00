// Adds the audio folder's bindings to the list every new Lua state gets
// (after the engine's, whose classes they extend).
#pragma once

namespace citadel::audio {

void RegisterAudioBindings();

}  // namespace citadel::audio

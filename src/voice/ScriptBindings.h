// Registers the voice chat's classes with every Lua state made afterwards
// (after the runtime's, whose tick base they derive from).
#pragma once

namespace citadel::voice {

void RegisterVoiceBindings();

}  // namespace citadel::voice

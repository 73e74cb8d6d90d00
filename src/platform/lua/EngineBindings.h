// The engine classes scripts use, bound under the table "Engine":
// Engine.Application (Quit, version, platform folders, targetFrameRate) and
// Engine.Time (frame time, time, frame count, time scale).
#pragma once

namespace citadel::lua {

class LuaState;

void Bind_Application(LuaState& state);
void Bind_Time(LuaState& state);

// Adds both to LuaBindings; calling again changes nothing.
void RegisterEngineBindings();

}  // namespace citadel::lua

// The script names of the game-server connection: the façade
// GameFramework.Net.TcpGameClientForLua and the event model of
// Common.Events. Called once by the Lua host at start-up.
#pragma once

namespace GameFramework::Net {

void RegisterNetBindings();

}  // namespace GameFramework::Net

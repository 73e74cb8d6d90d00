// Makes GameFramework.ReflechInvoke and Core.Utilities.LocalNotification
// visible to every script state created from now on.
#pragma once

namespace citadel::core {

void RegisterBridgeBindings();

}  // namespace citadel::core

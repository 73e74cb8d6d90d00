// Makes Util, Core.Utilities.OSUtil and Common.Utils.GameUtility visible to
// every script state created from now on. The engine's bindings must be
// registered first: these operations take game objects and transforms.
#pragma once

namespace citadel::util {

void RegisterUtilBindings();

}  // namespace citadel::util

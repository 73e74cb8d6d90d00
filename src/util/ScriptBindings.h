// Makes Util, Core.Utilities.OSUtil, Common.Utils.GameUtility and LuaTween
// visible to every script state created from now on. The bindings of the
// engine, the tween library and the UI toolkit must be registered first:
// these operations take game objects, transforms, panels and widgets and
// return tweens.
#pragma once

namespace citadel::util {

void RegisterUtilBindings();

}  // namespace citadel::util

// Adds the util folder's classes to the bindings every new script state gets.
#pragma once

namespace citadel::util {

void RegisterUtilBindings();

}  // namespace citadel::util

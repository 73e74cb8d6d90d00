// The client's first scene: the prefabs of the package bundle "scene/first"
// (the file "and/scene/first.respak" of the streaming content folder),
// instantiated as root objects in asset-name order before the launch
// component comes up. A package without that bundle starts from an empty
// scene; a prefab that does not decode is logged and left out.
#pragma once

#include <string>

namespace citadel::app {

// Returns the number of root objects made.
int LoadFirstScene(const std::string& contentFolder);

}  // namespace citadel::app

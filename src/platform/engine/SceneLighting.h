// The lighting of the active scene that the framework reads and lends: its
// ambient light. A scene's builder sets its own; it stays until changed.
// Main thread only.
#pragma once

#include "platform/engine/Color.h"

namespace citadel::engine {

class SceneLighting {
public:
    // kDefaultAmbient until set.
    static Color ambientLight();
    static void SetAmbientLight(Color color);
    static constexpr Color kDefaultAmbient{0.2f, 0.2f, 0.2f, 1.0f};
};

}  // namespace citadel::engine

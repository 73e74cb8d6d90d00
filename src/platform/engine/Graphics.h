// The rendering quality tier in use. Headless, the tier is state that
// materials and effects may read. Main thread only.
#pragma once

namespace citadel::engine {

enum class GraphicsTier : int {
    Tier1 = 1,  // lowest
    Tier2 = 2,
    Tier3 = 3,  // highest
};

class Graphics {
public:
    // Tier3 until changed.
    static GraphicsTier activeTier();
    static void SetActiveTier(GraphicsTier tier);
};

}  // namespace citadel::engine

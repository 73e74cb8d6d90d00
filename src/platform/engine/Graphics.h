// The rendering quality in use: its tier and per-pixel light count. Headless, the tier is state that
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
    // Lights drawn per pixel (the rest per vertex); 4 until set, never
    // below 0.
    static int pixelLightCount();
    static void SetPixelLightCount(int count);
};

}  // namespace citadel::engine

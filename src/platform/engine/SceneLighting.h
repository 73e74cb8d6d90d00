// The look of the active scene that the framework reads and lends: its
// ambient light, the sky drawn behind cameras that clear to the sky, and
// fog. A scene's builder sets its own; it stays until changed. Main thread
// only.
#pragma once

#include <memory>

#include "platform/engine/Color.h"

namespace citadel::engine {

class Material;

enum class FogFalloff : int { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

struct FogSettings {
    bool enabled = false;
    Color color{0.5f, 0.5f, 0.5f, 1.0f};
    FogFalloff falloff = FogFalloff::ExponentialSquared;
    float density = 0.01f;  // for the exponential falloffs
    float start = 0.0f;     // linear: where fog begins and is complete
    float end = 300.0f;
};

class SceneLighting {
public:
    // kDefaultAmbient until set.
    static Color ambientLight();
    static void SetAmbientLight(Color color);
    static constexpr Color kDefaultAmbient{0.2f, 0.2f, 0.2f, 1.0f};

    // The sky of cameras without a SkyBox of their own; none until set.
    static std::shared_ptr<Material> skyMaterial();
    static void SetSkyMaterial(std::shared_ptr<Material> material);

    // Off until set.
    static const FogSettings& fog();
    static void SetFog(const FogSettings& fog);

    // Everything back to its first value.
    static void Reset();
};

}  // namespace citadel::engine

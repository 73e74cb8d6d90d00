/*
 * Exposes the scene's ambient light, sky material and fog to Lua as static properties, so scripts
 * set them without holding an object. The fog options are kept together in one FogSettings value,
 * and the setters for them go through a helper that replaces the whole value.
 */
#include "platform/engine/Material.h"
#include "platform/engine/SceneLighting.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {
namespace {

// Reads the current fog, applies one edit to the copy and stores it back. A script that sets
// fogDensity to 0.5 therefore keeps its color, falloff, start and end. Setting three options makes
// three separate SetFog calls.
template <class F>
void Fog(F change) {
    FogSettings fog = SceneLighting::fog();
    change(fog);
    // The edit takes effect only here, since fog was changed as a local copy.
    SceneLighting::SetFog(fog);
}

}  // namespace

void Bind_SceneLighting(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<SceneLighting>("SceneLighting")
        .StaticProperty("ambientLight", &SceneLighting::ambientLight, &SceneLighting::SetAmbientLight)
        .StaticProperty("skyMaterial", &SceneLighting::skyMaterial, &SceneLighting::SetSkyMaterial)
        .Enum<FogFalloff>("FogFalloff", {{"Linear", FogFalloff::Linear},
                                         {"Exponential", FogFalloff::Exponential},
                                         {"ExponentialSquared", FogFalloff::ExponentialSquared}})
        .StaticProperty("fogEnabled", [] { return SceneLighting::fog().enabled; },
                        [](bool on) { Fog([on](FogSettings& f) { f.enabled = on; }); })
        .StaticProperty("fogColor", [] { return SceneLighting::fog().color; },
                        [](Color c) { Fog([c](FogSettings& f) { f.color = c; }); })
        .StaticProperty("fogFalloff", [] { return SceneLighting::fog().falloff; },
                        [](FogFalloff m) { Fog([m](FogSettings& f) { f.falloff = m; }); })
        .StaticProperty("fogDensity", [] { return SceneLighting::fog().density; },
                        [](float d) { Fog([d](FogSettings& f) { f.density = d; }); })
        .StaticProperty("fogStart", [] { return SceneLighting::fog().start; },
                        [](float d) { Fog([d](FogSettings& f) { f.start = d; }); })
        .StaticProperty("fogEnd", [] { return SceneLighting::fog().end; },
                        [](float d) { Fog([d](FogSettings& f) { f.end = d; }); });
}

}  // namespace citadel::engine

/*
 * Gives Lua scripts control of a particle system: its settings, its emission, its playback state
 * and its playback calls. Settings live in the ParticleMain struct behind main(), and a pair of
 * templates turns a pointer to one of its fields into a getter and a setter. Emission values go
 * through small lambdas instead, while state such as isPlaying or particleCount can only be read.
 */
#include <type_traits>
#include <utility>

#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {
namespace {

// Scripts see the settings as the system's own fields.
template <auto Field>
using FieldType = std::remove_cvref_t<decltype(std::declval<ParticleMain&>().*Field)>;

// The field is a template argument, so GetMain<&M::duration> is an ordinary function with its own
// exact type, which the binder can take by address. FieldType strips the reference that .* yields,
// so the value comes back as a copy and not as a reference into the system.
template <auto Field>
FieldType<Field> GetMain(const ParticleSystem& self) {
    return self.main().*Field;
}
template <auto Field>
void SetMain(ParticleSystem& self, FieldType<Field> value) {
    // Writes straight into the live settings, with no range check or clamping at this level.
    self.main().*Field = value;
}

}  // namespace

void Bind_ParticleSystem(lua::LuaState& state) {
    using namespace citadel::lua;
    using P = ParticleSystem;
    using M = ParticleMain;
    // Several methods are registered twice or more under one name because a member pointer carries
    // no default arguments. The lambdas make the shorter calls in C++, where the defaults apply:
    // Simulate(0.5) in a script reaches self.Simulate(0.5f), and the remaining parameters take
    // their declared defaults.
    Namespace(state, "")
        .Class<ParticleSystem, Component>("ParticleSystem")
        .Property("duration", &GetMain<&M::duration>, &SetMain<&M::duration>)
        .Property("looping", &GetMain<&M::looping>, &SetMain<&M::looping>)
        .Property("startDelay", &GetMain<&M::startDelay>, &SetMain<&M::startDelay>)
        .Property("startLifetime", &GetMain<&M::startLifetime>, &SetMain<&M::startLifetime>)
        .Property("startSpeed", &GetMain<&M::startSpeed>, &SetMain<&M::startSpeed>)
        .Property("startSize", &GetMain<&M::startSize>, &SetMain<&M::startSize>)
        .Property("startRotation", &GetMain<&M::startRotation>, &SetMain<&M::startRotation>)
        .Property("startColor", &GetMain<&M::startColor>, &SetMain<&M::startColor>)
        .Property("gravityModifier", &GetMain<&M::gravityModifier>, &SetMain<&M::gravityModifier>)
        .Property("playbackSpeed", &GetMain<&M::playbackSpeed>, &SetMain<&M::playbackSpeed>)
        .Property("autoPlay", &GetMain<&M::autoPlay>, &SetMain<&M::autoPlay>)
        .Property("particleLimit", &GetMain<&M::particleLimit>, &SetMain<&M::particleLimit>)
        .Property("emissionEnabled", [](const P& self) { return self.emission().enabled; },
                  [](P& self, bool on) { self.emission().enabled = on; })
        .Property("rateOverTime", [](const P& self) { return self.emission().rateOverTime; },
                  [](P& self, float rate) { self.emission().rateOverTime = rate; })
        .Property("isPlaying", &P::isPlaying)
        .Property("isPaused", &P::isPaused)
        .Property("isStopped", &P::isStopped)
        .Property("isEmitting", &P::isEmitting)
        .Property("time", &P::time)
        .Property("particleCount", &P::particleCount)
        .Property("renderer", &P::renderer)
        .Method("Play", &P::Play)
        .Method("Play", [](P& self) { self.Play(); })
        .Method("Pause", &P::Pause)
        .Method("Pause", [](P& self) { self.Pause(); })
        .Method("Stop", &P::Stop)
        .Method("Stop", [](P& self) { self.Stop(); })
        .Method("Simulate", &P::Simulate)
        .Method("Simulate", [](P& self, float seconds, bool withChildren) { self.Simulate(seconds, withChildren); })
        .Method("Simulate", [](P& self, float seconds) { self.Simulate(seconds); })
        .Method("Clear", &P::Clear)
        .Method("Clear", [](P& self) { self.Clear(); });
}

}  // namespace citadel::engine

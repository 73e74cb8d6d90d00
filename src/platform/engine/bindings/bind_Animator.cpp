/*
 * Gives Lua control of an Animator and a flattened view of its current state. Instead of passing
 * the state record to scripts, four properties each call CurrentState() again and pick out one
 * member, with a fallback when there is none.
 */
#include "platform/engine/Animator.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Animator(lua::LuaState& state) {
    using namespace citadel::lua;
    // A member pointer does not carry C++ default arguments, so the shorter Play forms are
    // separate lambdas that let the C++ defaults fill in the rest.
    Namespace(state, "")
        .Class<Animator, Component>("Animator")
        .Property("speed", &Animator::speed, &Animator::SetSpeed)
        .Property("layerCount", &Animator::layerCount)
        .Method("HasState", &Animator::HasState)
        .Method("LayerOf", &Animator::LayerOf)
        .Method("Play", &Animator::Play)
        .Method("Play", [](Animator& self, const std::string& name, int layer) { return self.Play(name, layer); })
        .Method("Play", [](Animator& self, const std::string& name) { return self.Play(name); })
        .Method("BlendTo", [](Animator& self, const std::string& name, float seconds) { return self.BlendTo(name, seconds); })
        .Method("InTransition", [](const Animator& self) { return self.InTransition(); })
        .Method("Advance", &Animator::Advance)
        .Property("currentStateName", [](const Animator& self) {
            const auto s = self.CurrentState();
            return s ? std::optional<std::string>(s->name) : std::nullopt;
        })
        .Property("currentNormalizedTime", [](const Animator& self) {
            const auto s = self.CurrentState();
            // Zero means either no current state or one at its very start; currentStateName, empty
            // only without a state, tells them apart.
            return s ? s->normalizedTime : 0.0f;
        })
        .Property("currentLength", [](const Animator& self) {
            const auto s = self.CurrentState();
            // Also zero without a state, so check before dividing by it.
            return s ? s->length : 0.0f;
        })
        .Property("currentLoops", [](const Animator& self) {
            const auto s = self.CurrentState();
            return s && s->loop;
        });
}

}  // namespace citadel::engine

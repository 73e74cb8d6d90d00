#include "platform/lua/LuaBind.h"
#include "platform/ui/ScaleTween.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_ScaleTween(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<ScaleTween, engine::Component>("ScaleTween")
        .Enum<ScaleTween::Style>("Style", {{"Once", ScaleTween::Style::Once},
                                           {"Loop", ScaleTween::Style::Loop},
                                           {"PingPong", ScaleTween::Style::PingPong}})
        .Field("from", &ScaleTween::from)
        .Field("to", &ScaleTween::to)
        .Field("duration", &ScaleTween::duration)
        .Field("delay", &ScaleTween::delay)
        .Field("style", &ScaleTween::style)
        .Field("ease", &ScaleTween::ease)
        .Method("SetOnFinished", [](ScaleTween& self, Callback<> action) { self.onFinished = std::move(action); })
        .Method("Play", &ScaleTween::Play)
        .Method("PlayForward", &ScaleTween::PlayForward)
        .Method("PlayReverse", &ScaleTween::PlayReverse)
        .Method("ResetToBeginning", &ScaleTween::ResetToBeginning)
        .Method("Stop", &ScaleTween::Stop)
        .Property("isPlaying", &ScaleTween::isPlaying)
        .Property("tweenFactor", &ScaleTween::tweenFactor, &ScaleTween::SetTweenFactor)
        .Property("value", &ScaleTween::value);
}

}  // namespace citadel::uikit

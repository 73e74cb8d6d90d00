/*
 * Describes ScaleTween to a script state: its loop modes, its settings as plain fields, the
 * playback calls, and its running state as properties.
 */
#include "platform/lua/LuaBind.h"
#include "platform/ui/ScaleTween.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_ScaleTween(lua::LuaState& state) {
    using namespace citadel::lua;
    // A property given only a getter has no way to be written, as with isPlaying and value;
    // progress also names SetProgress, so assigning it runs that method. SetOnDone is a lambda
    // that takes the script's function as a Callback and moves it into onDone.
    Namespace(state, "")
        .Class<ScaleTween, engine::Component>("ScaleTween")
        .Enum<ScaleTween::LoopMode>("LoopMode", {{"Once", ScaleTween::LoopMode::Once},
                                                 {"Repeat", ScaleTween::LoopMode::Repeat},
                                                 {"BackAndForth", ScaleTween::LoopMode::BackAndForth}})
        .Field("from", &ScaleTween::from)
        .Field("to", &ScaleTween::to)
        .Field("duration", &ScaleTween::duration)
        .Field("delay", &ScaleTween::delay)
        .Field("loopMode", &ScaleTween::loopMode)
        .Field("ease", &ScaleTween::ease)
        .Method("SetOnDone", [](ScaleTween& self, Callback<> action) { self.onDone = std::move(action); })
        .Method("Play", &ScaleTween::Play)
        .Method("Rewind", &ScaleTween::Rewind)
        .Method("Stop", &ScaleTween::Stop)
        .Property("isPlaying", &ScaleTween::isPlaying)
        .Property("progress", &ScaleTween::progress, &ScaleTween::SetProgress)
        .Property("value", &ScaleTween::value);
}

}  // namespace citadel::uikit

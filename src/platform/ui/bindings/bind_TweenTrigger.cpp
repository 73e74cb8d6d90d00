/*
 * Lets Lua configure a TweenTrigger component and call its Play method directly. The event and
 * direction settings take values from the two enums registered on the same class.
 */
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/TweenTrigger.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_TweenTrigger(lua::LuaState& state) {
    using namespace citadel::lua;
    using T = TweenTrigger;
    // The target member is a wrapper read with Get(), so it is bound through a getter and setter
    // that trade in plain GameObject pointers. A field binding would expose the wrapper type
    // instead. The other settings are plain members and are bound directly.
    Namespace(state, "")
        .Class<T, engine::Component>("TweenTrigger")
        .Enum<T::Event>("Event", {{"Click", T::Event::Click},
                                  {"Press", T::Event::Press},
                                  {"Release", T::Event::Release},
                                  {"HoverIn", T::Event::HoverIn},
                                  {"HoverOut", T::Event::HoverOut},
                                  {"DoubleClick", T::Event::DoubleClick}})
        .Enum<T::Direction>("Direction", {{"Forward", T::Direction::Forward},
                                          {"Backward", T::Direction::Backward},
                                          {"Alternate", T::Direction::Alternate}})
        .Property(
            "target", [](const T& self) { return self.target.Get(); },
            [](T& self, engine::GameObject* target) { self.target = target; })
        .Field("withChildren", &T::withChildren)
        .Field("playOn", &T::playOn)
        .Field("direction", &T::direction)
        .Field("rewindFirst", &T::rewindFirst)
        .Method("Play", &T::Play);
}

}  // namespace citadel::uikit
